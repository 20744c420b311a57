-- What wixl cannot write, run on its package by finish_msi.sh, one query a line; @VERSION@
-- is the package's version, X.Y.Z, and @UPGRADECODE@ its upgrade code.
-- The Startup shortcut only with STARTUP=1; the registry search reads a DWORD as "#1".
UPDATE `Component` SET `Condition` = 'STARTUP = 1 OR STARTUP = "#1"' WHERE `Component` = 'startup'
-- STARTUP reaches the part of the install that runs as the system.
UPDATE `Property` SET `Value` = 'STARTUP;WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED' WHERE `Property` = 'SecureCustomProperties'
-- A rebuilt package of the same version replaces the installed one, as a newer does: the
-- upgrade's range takes in its own version (513: features migrate, the maximum included).
-- The attributes are part of the row's key, so the row is made again.
DELETE FROM `Upgrade` WHERE `ActionProperty` = 'WIX_UPGRADE_DETECTED'
INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMax`, `Attributes`, `ActionProperty`) VALUES ('@UPGRADECODE@', '@VERSION@', 513, 'WIX_UPGRADE_DETECTED')
-- The programs' version, which a repair and an upgrade compare before they replace a file.
UPDATE `File` SET `Version` = '@VERSION@.0', `Language` = '1033' WHERE `File` = 'tastra3.exe' OR `File` = 'tastra.exe'
-- Programs and Features: where it is installed, and the readme as its help and about links.
INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('SetArpInstallLocation', 51, 'ARPINSTALLLOCATION', '[INSTALLDIR]')
INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('SetArpHelpLink', 51, 'ARPHELPLINK', '[INSTALLDIR]README.txt')
INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('SetArpUrlInfoAbout', 51, 'ARPURLINFOABOUT', '[INSTALLDIR]README.txt')
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('SetArpInstallLocation', 1001)
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('SetArpHelpLink', 1002)
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('SetArpUrlInfoAbout', 1003)

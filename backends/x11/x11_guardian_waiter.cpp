// The key guardian while the program runs: a program of its own, without the C library, so
// that what waits all session is a page of code and a page of stack instead of a copy of the
// program. The program starts it with
//   fd 3  a pipe whose other end only the program holds,
//   fd 4  the memory file of the program's marks (x11_guardian.cpp),
//   fd 5  the program's own executable,
// and the environment the program's own start in key release mode needs. When the pipe
// closes, the guardian looks at the marks: none set, and the program ended cleanly; else it
// becomes the program again, which releases them through an X connection of its own.
// x86-64 Linux only; elsewhere the guardian is a fork of the program.
#if !defined(__x86_64__) || !defined(__linux__)
#error "the guardian's waiter is written for x86-64 Linux"
#endif

namespace {

long Call(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0) {
  long result;
  register long r10 asm("r10") = d;
  register long r8 asm("r8") = e;
  asm volatile("syscall"
               : "=a"(result)
               : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8)
               : "rcx", "r11", "memory");
  return result;
}

constexpr long kRead = 0, kPread = 17, kExit = 60, kSigaction = 13, kPrctl = 157,
               kExecveat = 322;
constexpr long kEintr = -4, kSetName = 15, kEmptyPath = 0x1000;

struct KernelSigaction {
  long handler;
  unsigned long flags;
  long restorer;
  unsigned long mask;
};

[[noreturn]] void Exit(long status) {
  for (;;) Call(kExit, status);
}

}  // namespace

extern "C" [[noreturn]] void WaiterMain(long* stack) {
  const long argc = stack[0];
  char** argv = reinterpret_cast<char**>(stack + 1);
  char** envp = argv + argc + 1;
  // The program handles these for itself; the guardian outlives the program's handling.
  const KernelSigaction ignore{1, 0, 0, 0};  // SIG_IGN
  const long signals[] = {2, 15, 1, 3, 13};  // SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE
  for (long sig : signals)
    Call(kSigaction, sig, reinterpret_cast<long>(&ignore), 0, sizeof(unsigned long));
  if (argc > 0) Call(kPrctl, kSetName, reinterpret_cast<long>(argv[0]));
  for (;;) {
    char byte;
    const long n = Call(kRead, 3, reinterpret_cast<long>(&byte), 1);
    if (n == kEintr) continue;
    if (n <= 0) break;
  }
  unsigned long marks[8];
  if (Call(kPread, 4, reinterpret_cast<long>(marks), sizeof marks, 0) != sizeof marks) Exit(0);
  bool any = false;
  for (unsigned long m : marks) any = any || m != 0;
  if (!any) Exit(0);  // a clean end
  Call(kExecveat, 5, reinterpret_cast<long>(""), reinterpret_cast<long>(argv),
       reinterpret_cast<long>(envp), kEmptyPath);
  Exit(1);
}

// The kernel's entry: the stack holds argc, argv and the environment.
asm(R"(
  .text
  .globl _start
_start:
  xor %ebp, %ebp
  mov %rsp, %rdi
  and $-16, %rsp
  call WaiterMain
  hlt
)");

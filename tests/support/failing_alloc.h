// A test seam in the global allocator: once armed with n, the n-th allocation
// from then on throws std::bad_alloc, so a test can fail a command at every
// allocation it makes in turn. Built into the edit tests only; unarmed it
// passes every allocation through.
#pragma once

namespace failing_alloc {

// 1: the very next allocation fails. The seam disarms itself when it fires.
void arm(long n);
void disarm();
// Whether the armed allocation came (and failed) since the last arm.
bool fired();

// For n = 1, 2, ...: setup(), then run() with its n-th allocation failing,
// then check(n, threw), until run() no longer reaches its n-th allocation
// (it then ran through whole, unharmed). threw tells whether the failure
// came out of run(); code that can do without the memory may swallow it.
// Returns the number of failures.
template <class Setup, class Run, class Check>
long each_failure(Setup setup, Run run, Check check) {
    for (long n = 1;; ++n) {
        setup();
        bool threw = false;
        arm(n);
        try {
            run();
        } catch (...) {
            threw = true;
        }
        const bool hit = fired();
        disarm();
        if (!hit) return n - 1;
        check(n, threw);
    }
}

}  // namespace failing_alloc

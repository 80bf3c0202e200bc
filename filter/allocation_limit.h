#pragma once
// A test-only limit on what one continue selector may allocate, so that the
// tests can make a real allocation fail in the middle of a render: with
// LUMIVEX_TEST_ALLOCATION_LIMIT=N in the environment at the module's first
// run, every operator new of the module fails once a run has allocated more
// than N bytes. Unset (always, outside tests) it changes nothing.
namespace lumivex {

// A continue selector starts counting from zero (and the first one reads the
// environment).
void startAllocationCount();

}  // namespace lumivex

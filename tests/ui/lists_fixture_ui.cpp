// The screen tests build on the workflow tests' databases and services; this
// program has no other way to link that fixture.
#include "workflows/lists_fixture.cpp"

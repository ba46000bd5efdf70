// The main of every test program: runs the tests and returns GoogleTest's result, so the
// process ends the normal way and library detach and static destructors run in the tests too.
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  std::fflush(stdout);
  std::fflush(stderr);
  return result;
}

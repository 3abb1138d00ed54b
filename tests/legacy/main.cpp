#include <gtest/gtest.h>

// The test runner's entry. Weak, so that a shared main linked into every test program later
// takes its place without a clash.
__attribute__((weak)) int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

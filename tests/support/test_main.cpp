// The entry point of every test program.
#include <curl/curl.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // As the program does: libcurl is set up once, before tests start helper threads.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const int result = RUN_ALL_TESTS();
  curl_global_cleanup();
  return result;
}

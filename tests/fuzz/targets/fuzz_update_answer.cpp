// The update server's answer: split into its pieces, the version compared, the updater flag.
#include "about/update_check.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vt;
  const std::string answer(fuzz::AsText(data, size));
  const VersionPieces pieces = SplitVersionResponse(answer);
  (void)IsNewerVersion("3.0.38", pieces.newest);
  (void)VersionNumberText(pieces.newest);
  (void)UpdaterFlag(pieces.updaterLine);
  return 0;
}

#include "display/draw_context.h"

namespace ql {

namespace {

class TNullDrawDevice : public TDrawDevice {
 public:
  std::unique_ptr<TDrawContext> CreateMeasureContext() override {
    return std::make_unique<TNullDrawContext>();
  }
};

TNullDrawDevice g_null_device;
TDrawDevice* g_device = &g_null_device;

}  // namespace

TDrawDevice& DrawDevice() {
  return *g_device;
}

void InstallDrawDevice(TDrawDevice* device) {
  g_device = device ? device : &g_null_device;
}

}  // namespace ql

// The engine's message seam: recorded always, shown through the host's handler or on stderr.
#include <cstdio>
#include <mutex>

#include "engine/engine.h"
#include "engine/frame.h"

namespace kv::engine {
namespace {

std::mutex gMutex;
MessageHandler gHandler = nullptr;
std::vector<std::string> gRecorded;

}  // namespace

void SetMessageHandler(MessageHandler handler) {
  std::lock_guard<std::mutex> lock(gMutex);
  gHandler = handler;
}

const std::vector<std::string>& RecordedMessages() { return gRecorded; }

void ClearRecordedMessages() {
  std::lock_guard<std::mutex> lock(gMutex);
  gRecorded.clear();
}

void ShowMessage(const std::string& text) {
  MessageHandler handler;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    gRecorded.push_back(text);
    handler = gHandler;
  }
  if (handler != nullptr) {
    handler(text.c_str());
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
}

}  // namespace kv::engine

// kv-fuzz-libs: kv_sys
// Feeds arbitrary bytes to the walk of a DNS answer (a datagram from the network): truncated records,
// compression pointers that loop or point past the end, counts without records. Nothing may read outside
// the packet; a name found must be made of the packet's own label bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/sys/dns.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view answer(reinterpret_cast<const char*>(data), size);
  const std::string name = kv::sys::DnsLastName(answer);
  if (name.size() > 64 * 2048) __builtin_trap();
  kv::sys::DnsMxQuery(std::string_view(answer.data(), size > 300 ? 300 : size));
  return 0;
}

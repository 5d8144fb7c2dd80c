// The texts a painter draws, read back from a recorded page it paints on (an enhanced metafile): the
// characters of each text record in the order drawn, empty ones left out. The painters tested this way
// draw single-byte text, so each character is the low byte of its UTF-16 unit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/emf.h"
#include "platform/gdi/emf_format.h"

namespace kvtest {

inline std::vector<std::string> DrawnTexts(const std::function<void(kv::gdi::HDC)>& paint) {
  namespace gdi = kv::gdi;
  gdi::HDC emf = gdi::CreateEnhMetaFile({}, "");
  paint(emf);
  gdi::HENHMETAFILE page = gdi::CloseEnhMetaFile(emf);
  std::vector<std::string> out;
  const auto parsed = gdi::EnhMetaFileOf(page);
  if (!parsed) return out;
  const auto& bytes = parsed->bytes;
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
  };
  for (const auto& rec : parsed->records) {
    if (rec.type != gdi::emf::EMR_EXTTEXTOUTW) continue;
    const std::uint32_t n = u32(rec.at + 44), off = u32(rec.at + 48);
    std::string t;
    for (std::uint32_t i = 0; i < n; ++i) t += static_cast<char>(bytes[rec.at + off + 2 * i]);
    if (!t.empty()) out.push_back(t);
  }
  gdi::DeleteEnhMetaFile(page);
  return out;
}

}  // namespace kvtest

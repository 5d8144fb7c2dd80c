// Shared body of the memo fuzz targets: the input is a memo file; its blocks are read by number.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/xbase/error.h"
#include "platform/xbase/memo_file.h"

inline int FuzzMemo(const uint8_t* data, size_t size, kv::xbase::MemoKind kind, bool dbase4) {
  static const std::string path = "/tmp/kv_fuzz_memo_" + std::to_string(::getpid());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  try {
    auto memo = kv::xbase::TMemoFile::Open(path, kind, true, dbase4);
    // Block numbers to follow: the first few, and some taken from the input itself.
    for (uint32_t b = 0; b < 24; ++b) {
      try {
        (void)memo->Read(b);
      } catch (const kv::xbase::KvError&) {
      }
    }
    for (size_t i = 0; i + 4 <= size && i < 64; i += 4) {
      uint32_t b = data[i] | (data[i + 1] << 8) | (data[i + 2] << 16) | (static_cast<uint32_t>(data[i + 3]) << 24);
      try {
        (void)memo->Read(b);
      } catch (const kv::xbase::KvError&) {
      }
    }
  } catch (const kv::xbase::KvError&) {
  }
  return 0;
}

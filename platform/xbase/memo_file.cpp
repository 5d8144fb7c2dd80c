// DBT and FPT memo files: reading with every pointer checked against the file, appending and rewriting.
#include "platform/xbase/memo_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/xbase/dbf_error.h"

namespace kv::xbase {

using namespace memohdr;

namespace {
uint32_t MemoLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint32_t Be32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) | (static_cast<uint32_t>(p[2]) << 8) |
         static_cast<uint32_t>(p[3]);
}
void MemoPutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutBe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * (3 - i)));
}

// The block a new memo of `blocks` blocks goes to: the header's next free block, moved up to the end of
// what the file holds. A header that points past the file's end, or whose memo would run past the last
// block a 32-bit pointer can name, is damage: writing there would leave a huge sparse file, and a pointer
// that wraps would put the memo over the header.
uint32_t CheckedNextFree(const std::string& path, uint32_t headerNext, uint64_t minNext, uint32_t blocks) {
  if (headerNext > minNext) ThrowCorrupt(path, kOffNextFree, "next free memo block past the end of the memo file");
  if (minNext + blocks > UINT32_MAX) ThrowCorrupt(path, kOffNextFree, "memo file full: no block pointer past its end");
  return static_cast<uint32_t>(minNext);
}

// Holds the memo file's allocation lock (byte 0) for one write.
class TMemoLock {
 public:
  explicit TMemoLock(TRawFile& f) : f_(f) { f_.LockWait(0, 1, true); }
  ~TMemoLock() { f_.Unlock(0, 1); }

 private:
  TRawFile& f_;
};

class TDbtFile final : public TMemoFile {
 public:
  TDbtFile(TRawFile f, bool dbase4) : dbase4_(dbase4) {
    file_ = std::move(f);
    blockSize_ = kDbtBlock;
    if (dbase4_) {
      uint8_t h[24] = {};
      if (file_.ReadSome(0, h, sizeof h) >= 22) {
        uint32_t bs = h[kDbt4OffBlockSize] | (h[kDbt4OffBlockSize + 1] << 8);
        if (bs >= 64 && bs % 64 == 0) blockSize_ = bs;
      }
    }
  }
  MemoKind Kind() const override { return MemoKind::Dbt; }

  std::string Read(uint32_t block) override {
    if (block == 0) return {};
    uint64_t size = file_.Size();
    uint64_t off = static_cast<uint64_t>(block) * blockSize_;
    if (off >= size) ThrowCorrupt(file_.Path(), off, "memo pointer past the end of the memo file");
    uint8_t head[8];
    size_t got = file_.ReadSome(off, head, sizeof head);
    if (dbase4_ && got == 8 && head[0] == 0xFF && head[1] == 0xFF && head[2] == 0x08 && head[3] == 0x00) {
      uint32_t len = MemoLe32(head + 4);
      if (len < 8 || len - 8 > size - off - 8 || len - 8 > kMaxMemo)
        ThrowCorrupt(file_.Path(), off + 4, "memo length past the end of the memo file");
      std::string s(len - 8, '\0');
      file_.ReadExact(off + 8, s.data(), s.size());
      return s;
    }
    // dBASE III: the text runs block by block up to the first 0x1A (a writer may have let the second 0x1A
    // spill into the next memo's block), up to the NULs that pad a block to its end, up to a block at
    // which a record's memo starts, or to the end of the file. Reading on past padding or into another
    // memo's block would hand one record's memo the next one's text.
    std::string out;
    std::vector<char> buf(static_cast<size_t>(blockSize_) * 8);
    uint64_t p = off;
    while (p < size) {
      const size_t n = file_.ReadSome(p, buf.data(), std::min<uint64_t>(buf.size(), size - p));
      if (n == 0) break;
      for (size_t at = 0; at < n; at += blockSize_) {
        const uint64_t blockAt = p + at;
        if (blockAt != off && startTest_ && startTest_(static_cast<uint32_t>(blockAt / blockSize_))) return out;
        const char* b = buf.data() + at;
        const size_t len = std::min<size_t>(blockSize_, n - at);
        if (const auto* end = static_cast<const char*>(std::memchr(b, kDbtEnd, len))) {
          out.append(b, end);
          return out;
        }
        size_t text = len;
        while (text > 0 && b[text - 1] == '\0') --text;
        out.append(b, text);
        if (text < len) return out;
      }
      if (out.size() > kMaxMemo) ThrowCorrupt(file_.Path(), off, "memo without an end marker");
      p += n;
    }
    return out;
  }

  uint32_t Write(uint32_t /*oldBlock*/, std::string_view text) override {
    if (text.empty()) return 0;
    if (!dbase4_ && text.find(static_cast<char>(kDbtEnd)) != std::string_view::npos)
      ThrowTable(EG_DATATYPE, "A DBT memo cannot hold the byte 0x1A (Ctrl-Z)", file_.Path(), "memo write");
    TMemoLock lock(file_);
    uint8_t h[4];
    file_.ReadExact(kOffNextFree, h, 4);
    uint64_t minNext = std::max<uint64_t>((file_.Size() + blockSize_ - 1) / blockSize_, 1);
    std::string data;
    if (dbase4_) {
      data.resize(8);
      uint8_t* d = reinterpret_cast<uint8_t*>(data.data());
      d[0] = 0xFF; d[1] = 0xFF; d[2] = 0x08; d[3] = 0x00;
      MemoPutLe32(d + 4, static_cast<uint32_t>(text.size() + 8));
      data.append(text);
    } else {
      data.assign(text);
      // Two end markers, both inside this memo's blocks, so nothing spills into the next memo.
      data.push_back(static_cast<char>(kDbtEnd));
      data.push_back(static_cast<char>(kDbtEnd));
    }
    uint32_t blocks = static_cast<uint32_t>((data.size() + blockSize_ - 1) / blockSize_);
    // Never over what is already there, never past the end.
    uint32_t next = CheckedNextFree(file_.Path(), MemoLe32(h), minNext, blocks);
    file_.WriteAt(static_cast<uint64_t>(next) * blockSize_, data.data(), data.size());
    MemoPutLe32(h, next + blocks);
    file_.WriteAt(kOffNextFree, h, 4);
    return next;
  }

  void Reset() override {
    uint32_t pair = PairId();
    file_.Truncate(0);
    WriteHeader(file_, dbase4_, blockSize_);
    if (pair) SetPairId(pair);
  }

  static void WriteHeader(TRawFile& f, bool dbase4, uint32_t bs) {
    std::vector<uint8_t> h(bs, 0);
    MemoPutLe32(h.data() + kOffNextFree, 1);
    MemoPutLe32(h.data() + kDbtOffBlockSize, dbase4 ? 0 : bs);
    if (dbase4) {
      h[kDbt4OffBlockSize] = static_cast<uint8_t>(bs & 0xFF);
      h[kDbt4OffBlockSize + 1] = static_cast<uint8_t>(bs >> 8);
    }
    f.WriteAt(0, h.data(), h.size());
  }

 private:
  bool dbase4_;
  uint32_t blockSize_;
};

class TFptFile final : public TMemoFile {
 public:
  explicit TFptFile(TRawFile f) {
    file_ = std::move(f);
    uint8_t h[8];
    file_.ReadExact(0, h, 8);
    uint32_t bs = (h[kFptOffBlockSize] << 8) | h[kFptOffBlockSize + 1];
    if (bs == 0) bs = Be32(h + 4);  // stored as u32 at 4..7 by some writers
    // Visual FoxPro allows blocks down to one byte; reads are bounded by the file either way.
    if (bs == 0 || bs > 65536) ThrowCorrupt(file_.Path(), kFptOffBlockSize, "bad memo block size");
    blockSize_ = bs;
  }
  MemoKind Kind() const override { return MemoKind::Fpt; }

  std::string Read(uint32_t block) override {
    if (block == 0) return {};
    uint64_t size = file_.Size();
    uint64_t off = static_cast<uint64_t>(block) * blockSize_;
    if (off < kFptHeaderSize || off + kFptBlockData > size)
      ThrowCorrupt(file_.Path(), off, "memo pointer outside the memo file");
    uint8_t head[kFptBlockData];
    file_.ReadExact(off, head, sizeof head);
    uint32_t len = Be32(head + kFptBlockLen);
    if (len > size - off - kFptBlockData || len > kMaxMemo)
      ThrowCorrupt(file_.Path(), off + kFptBlockLen, "memo length past the end of the memo file");
    std::string s(len, '\0');
    file_.ReadExact(off + kFptBlockData, s.data(), len);
    return s;
  }

  // A changed memo always goes to new blocks: its record points at the old text until the record itself
  // is written, so that a writer stopped in between leaves the record with its own memo, and another
  // user reading the record meanwhile sees the memo that goes with it.
  uint32_t Write(uint32_t /*oldBlock*/, std::string_view text) override {
    if (text.empty()) return 0;
    TMemoLock lock(file_);
    uint64_t size = file_.Size();
    uint32_t need = Blocks(text.size());
    uint8_t h[4];
    file_.ReadExact(kOffNextFree, h, 4);
    uint64_t minNext = std::max<uint64_t>((size + blockSize_ - 1) / blockSize_,
                                          (kFptHeaderSize + blockSize_ - 1) / blockSize_);
    uint32_t block = CheckedNextFree(file_.Path(), Be32(h), minNext, need);
    uint32_t next = block + need;
    std::string data(static_cast<size_t>(need) * blockSize_, '\0');
    auto* d = reinterpret_cast<uint8_t*>(data.data());
    PutBe32(d + kFptBlockType, kFptTypeText);
    PutBe32(d + kFptBlockLen, static_cast<uint32_t>(text.size()));
    std::memcpy(d + kFptBlockData, text.data(), text.size());
    file_.WriteAt(static_cast<uint64_t>(block) * blockSize_, data.data(), data.size());
    PutBe32(h, next);
    file_.WriteAt(kOffNextFree, h, 4);
    return block;
  }

  void Reset() override {
    uint32_t pair = PairId();
    file_.Truncate(0);
    WriteHeader(file_, blockSize_);
    if (pair) SetPairId(pair);
  }

  static void WriteHeader(TRawFile& f, uint32_t bs) {
    std::vector<uint8_t> h(kFptHeaderSize, 0);
    PutBe32(h.data() + kOffNextFree, (kFptHeaderSize + bs - 1) / bs);
    h[kFptOffBlockSize] = static_cast<uint8_t>(bs >> 8);
    h[kFptOffBlockSize + 1] = static_cast<uint8_t>(bs & 0xFF);
    f.WriteAt(0, h.data(), h.size());
  }

 private:
  uint32_t Blocks(uint64_t len) const {
    return static_cast<uint32_t>((len + kFptBlockData + blockSize_ - 1) / blockSize_);
  }
  uint32_t blockSize_ = kFptDefaultBlock;
};
}  // namespace

uint32_t TMemoFile::PairId() {
  uint8_t b[8];
  if (file_.ReadSome(memohdr::kOffPairStamp, b, sizeof b) != sizeof b) return 0;
  return ReadPairId(b);
}

void TMemoFile::SetPairId(uint32_t id) {
  uint8_t b[8];
  PutPairId(b, id);
  file_.WriteAt(memohdr::kOffPairStamp, b, sizeof b);
}

const char* MemoExtension(MemoKind kind) { return kind == MemoKind::Dbt ? ".DBT" : ".FPT"; }

std::unique_ptr<TMemoFile> TMemoFile::Open(const std::string& path, MemoKind kind, bool readOnly, bool dbase4) {
  TRawFile f = TRawFile::Open(path, readOnly ? TRawFile::Mode::ReadOnly : TRawFile::Mode::ReadWrite);
  if (kind == MemoKind::Fpt) {
    if (f.Size() < 8) ThrowCorrupt(path, 0, "memo file shorter than its header");
    return std::make_unique<TFptFile>(std::move(f));
  }
  if (f.Size() < 4) ThrowCorrupt(path, 0, "memo file shorter than its header");
  return std::make_unique<TDbtFile>(std::move(f), dbase4);
}

std::unique_ptr<TMemoFile> TMemoFile::Create(const std::string& path, MemoKind kind) {
  TRawFile f = TRawFile::CreateNew(path);
  if (kind == MemoKind::Fpt) {
    TFptFile::WriteHeader(f, kFptDefaultBlock);
    return std::make_unique<TFptFile>(std::move(f));
  }
  TDbtFile::WriteHeader(f, false, kDbtBlock);
  return std::make_unique<TDbtFile>(std::move(f), false);
}

}  // namespace kv::xbase

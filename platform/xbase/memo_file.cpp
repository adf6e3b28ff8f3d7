/*
 * Stores memo texts in a file of fixed-size blocks. The first blocks hold a 512-byte header: a
 * big-endian next-free block number at offset 0 and the block size in bytes 6 and 7. Each memo
 * starts at a block boundary with an 8-byte header (type, length) followed by its text. write
 * either reuses the memo's old blocks when they are large enough, or appends at the next free
 * block under a byte lock on shared opens and then moves the pointer on. knownSize_ caches the
 * file size and is reread whenever a read or the free pointer needs the current end.
 */
#include "platform/xbase/memo_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/system/error.h"
#include "platform/xbase/lock.h"

namespace xbase {

namespace {

constexpr uint32_t kHeaderSize = 512;
constexpr uint32_t kTextType = 1;

// Big-endian, as are all numbers in block and file headers.
uint32_t be32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
void putBe32(unsigned char* p, uint32_t v) {
  p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v);
}

}  // namespace

void MemoFile::writeNew(int fd, const std::string& fileName, uint32_t blockSize) {
  // The header is rounded up to whole blocks: block size 64 gives 8 blocks (512 bytes), while
  // block size 1000 gives 1 block of 1000 bytes.
  const uint32_t first = (kHeaderSize + blockSize - 1) / blockSize;
  std::vector<unsigned char> h(size_t(first) * blockSize, 0);
  putBe32(h.data(), first);
  h[6] = uint8_t(blockSize >> 8);
  h[7] = uint8_t(blockSize);
  writeAt(fd, h.data(), h.size(), 0, fileName);
  // Cuts off anything the file held beyond the header.
  truncateFile(fd, off_t(h.size()), fileName);
}

MemoFile::MemoFile(Fd fd, std::string path, std::string fileName, bool exclusive)
    : fd_(std::move(fd)), path_(std::move(path)), fileName_(std::move(fileName)), exclusive_(exclusive) {
  unsigned char h[8];
  knownSize_ = fileSize(fd_.get(), fileName_);
  if (knownSize_ < 8 || readAt(fd_.get(), h, 8, 0, fileName_) != 8)
    throw sys::Error("Memo file '" + fileName_ + "' is damaged: the file is shorter than its header");
  // Block size from bytes 6 and 7, big-endian.
  blockSize_ = uint32_t(h[6]) << 8 | h[7];
  if (blockSize_ == 0) blockSize_ = be32(h + 4);  // some writers use all four bytes
  if (blockSize_ == 0 || blockSize_ > 65536)
    throw sys::Error("Memo file '" + fileName_ + "' is damaged: block size " + std::to_string(blockSize_));
  // Memo numbers below this block would point into the header.
  firstBlock_ = (kHeaderSize + blockSize_ - 1) / blockSize_;
}

uint32_t MemoFile::readNextFree() {
  unsigned char h[4];
  if (readAt(fd_.get(), h, 4, 0, fileName_) != 4)
    throw sys::Error("Memo file '" + fileName_ + "' is damaged: the file is shorter than its header");
  uint32_t next = be32(h);
  if (next < firstBlock_)
    throw sys::Error("Memo file '" + fileName_ + "' is damaged: next free block " + std::to_string(next) +
                     " lies inside the header");
  // A damaged pointer past the end would put the memo gigabytes out (a huge
  // sparse file whose gap then reads as memos); the first block after the
  // last one in use is where the next memo belongs.
  knownSize_ = fileSize(fd_.get(), fileName_);
  // For example, with block size 64, a file of 8192 bytes ends at block 128, so a stored 100000
  // becomes 128.
  return std::min<uint64_t>(next, endBlock());
}

uint64_t MemoFile::endBlock() const {
  // A partly written last block counts as whole: 8200 bytes with block size 64 end at block 129.
  // The result is never below firstBlock_.
  return std::max<uint64_t>(firstBlock_, (uint64_t(knownSize_) + blockSize_ - 1) / blockSize_);
}

// Returns a description of the fault, or an empty string when the header is consistent; it does
// not raise.
std::string MemoFile::checkHeader() {
  unsigned char h[4];
  knownSize_ = fileSize(fd_.get(), fileName_);
  if (readAt(fd_.get(), h, 4, 0, fileName_) != 4) return "the file is shorter than its header";
  const uint32_t next = be32(h);
  if (next < firstBlock_) return "next free block " + std::to_string(next) + " lies inside the header";
  if (next > endBlock())
    return "next free block " + std::to_string(next) + " lies past the end of the file (block " +
           std::to_string(endBlock()) + ")";
  return {};
}

bool MemoFile::spanOf(uint32_t block, Span& span, std::string& fault) {
  if (block < firstBlock_) {
    fault = "memo pointer " + std::to_string(block) + " lies inside the header";
    return false;
  }
  const off_t at = off_t(block) * blockSize_;
  // A memo another program has just written may lie past the cached size, so the size is reread
  // once before a fault is reported.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (at + 8 <= knownSize_) {
      unsigned char h[8];
      if (readAt(fd_.get(), h, 8, at, fileName_) == 8) {
        span.type = be32(h);
        span.length = be32(h + 4);
        // The whole text must also fit inside the file.
        if (at + 8 + off_t(span.length) <= knownSize_) return true;
      }
    }
    if (attempt == 0) knownSize_ = fileSize(fd_.get(), fileName_);  // another program may have grown it
  }
  if (at + 8 > knownSize_)
    fault = "memo pointer " + std::to_string(block) + " points past the end of the file";
  else
    fault = "the memo at block " + std::to_string(block) + " runs past the end of the file";
  return false;
}

std::string MemoFile::read(uint32_t block) {
  // Block 0 means the row has no memo.
  if (block == 0) return {};
  Span span;
  std::string fault;
  if (!spanOf(block, span, fault)) throw sys::Error("Memo file '" + fileName_ + "' is damaged: " + fault);
  std::string text(span.length, '\0');
  const off_t at = off_t(block) * blockSize_ + 8;
  if (readAt(fd_.get(), text.data(), text.size(), at, fileName_) != text.size())
    throw sys::Error("Memo file '" + fileName_ + "' is damaged: the memo at block " + std::to_string(block) +
                     " runs past the end of the file");
  return text;
}

std::string MemoFile::checkPointer(uint32_t block) {
  if (block == 0) return {};
  Span span;
  std::string fault;
  if (!spanOf(block, span, fault)) return fault;
  return {};
}

uint32_t MemoFile::write(std::string_view text, uint32_t oldBlock) {
  // Empty text is stored as no memo, pointer 0.
  if (text.empty()) return 0;
  // The length must fit the 32-bit length field.
  if (uint64_t(text.size()) > 0xFFFFFFFFull - 8)
    throw sys::Error("Memo file '" + fileName_ + "': the text is too long");
  ByteLock lock;
  if (!exclusive_) {
    // Only shared opens lock; an exclusive open has no other writer.
    lockBytes(fd_.get(), kMemoLockOffset, 1, true, true);
    lock = ByteLock(fd_.get(), kMemoLockOffset, 1);
  }
  const uint32_t need = blocksFor(text.size());
  uint32_t block = 0;
  if (oldBlock != 0) {
    Span span;
    std::string fault;
    // The old memo's blocks are overwritten in place when they cover at least as many blocks as
    // the new text needs; otherwise new blocks are appended and the old ones are left unused.
    if (spanOf(oldBlock, span, fault) && blocksFor(span.length) >= need) block = oldBlock;
  }
  uint32_t nextFree = 0;
  if (block == 0) {
    nextFree = readNextFree();
    block = nextFree;
    // Block numbers are 32-bit, so a memo may not end past the largest one.
    if (uint64_t(block) + need > 0xFFFFFFFFull)
      throw sys::Error("Memo file '" + fileName_ + "' is full");
  }
  // One write: block header, text and (for a new memo) zeros up to the block end.
  std::string bytes(8, '\0');
  putBe32(reinterpret_cast<unsigned char*>(bytes.data()), kTextType);
  putBe32(reinterpret_cast<unsigned char*>(bytes.data()) + 4, uint32_t(text.size()));
  bytes.append(text);
  // Only a new memo is padded to whole blocks; a reused block keeps its tail.
  if (nextFree != 0) bytes.resize(size_t(need) * blockSize_, '\0');
  const off_t at = off_t(block) * blockSize_;
  writeAt(fd_.get(), bytes.data(), bytes.size(), at, fileName_);
  if (at + off_t(bytes.size()) > knownSize_) knownSize_ = at + off_t(bytes.size());
  // The free pointer moves only after the memo is written.
  if (nextFree != 0) {
    unsigned char h[4];
    putBe32(h, nextFree + need);
    writeAt(fd_.get(), h, 4, 0, fileName_);
  }
  return block;
}

// Leaves an empty memo file, header only, with the same block size.
void MemoFile::reset() {
  std::vector<unsigned char> h(size_t(firstBlock_) * blockSize_, 0);
  putBe32(h.data(), firstBlock_);
  h[6] = uint8_t(blockSize_ >> 8);
  h[7] = uint8_t(blockSize_);
  writeAt(fd_.get(), h.data(), h.size(), 0, fileName_);
  truncateFile(fd_.get(), off_t(h.size()), fileName_);
  knownSize_ = off_t(h.size());
}

}  // namespace xbase

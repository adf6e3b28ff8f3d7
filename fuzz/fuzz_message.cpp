// Fuzzes loading a mail message from bytes: header lines, properties, body
// lines, attachments and writing it back (byte for byte while nothing was
// changed). Bad bytes may only raise sys::Error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/mail/message.h"
#include "platform/system/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const auto parse : {mail::TmsMessage::Parse::Now, mail::TmsMessage::Parse::WhenNeeded}) {
    try {
      mail::TmsMessage m;
      m.loadFromBytes(bytes, parse);
      for (const char* name : {"Subject", "From", "To:", "Content-Type", "X-UIDL", "Date", "Reply-To"})
        (void)m.headerValue(name);
      (void)m.sender();
      (void)m.recipients();
      (void)m.subject();
      (void)m.headerLines();
      mail::TmsMessage copy = m.clone();
      (void)m.bodyLines();
      const auto attachments = m.attachments();
      for (std::size_t i = 0; i < attachments.size(); ++i) (void)m.attachmentContent(i);
      // Nothing was changed: the message is written back byte for byte.
      if (m.toBytes() != bytes) {
        std::fprintf(stderr, "an unchanged message was not written back byte for byte\n");
        std::abort();
      }
      // A changed body re-encodes the body part and re-parses nothing else.
      copy.insertBodyLine("fuzz");
      copy.setSubject("re");
      (void)copy.toBytes();
    } catch (const sys::Error&) {
    }
  }
  return 0;
}

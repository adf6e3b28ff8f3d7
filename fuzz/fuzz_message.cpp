// Fuzzes loading a mail message from bytes: header lines, properties, body
// lines, attachments and writing it back. Bad bytes may only raise sys::Error.
#include <cstddef>
#include <cstdint>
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
      (void)m.toBytes();
      // A changed body re-encodes the body part and re-parses nothing else.
      copy.insertBodyLine("fuzz");
      copy.setSubject("re");
      (void)copy.toBytes();
    } catch (const sys::Error&) {
    }
  }
  return 0;
}

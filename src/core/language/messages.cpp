/*
 * Holds the program's message texts in three sections of slots, starting from built-in English
 * texts that language tables may overwrite. Each Msg names a section and a slot through SectionOf
 * and SlotOf. kBuiltIn seeds every named slot, and Load replaces the slots a language table lists,
 * after turning its backslash escapes into line breaks. Every read and write of the slots goes
 * through one mutex, and Text returns copies. FillMessage then fills a fetched text's %d and %s
 * placeholders in order.
 */
#include "language/messages.h"

#include <utility>

#include "language/language_table.h"

namespace scanvale {
namespace {

// Pairs a named slot with the text it holds before any table is read.
struct BuiltIn {
  Msg slot;
  const char* text;
};

// The texts in force before any table is read. Three differ from the English table:
// [Message] 11 spells "UPnP", [ItemString] 31 lacks "MegaPixel", and [Message] 39 is named
// by no table, so it keeps this text in every language.
constexpr BuiltIn kBuiltIn[] = {
    {Msg::UsernameOrPasswordError, "Username or password Error."},
    {Msg::IdRequired, "ID is required."},
    {Msg::SearchingUpnpPleaseWait, "Searching UPnP Devices! Please wait."},
    {Msg::FwTooOldForModule, "FW ver. is too old to upload module.bin / switch.bin / main.bin."},
    {Msg::FileError, "File Error."},
    {Msg::RebootAfterUpgrade,
     "Camera(s) will require 5~10 mins to reboot if upgrade process has been completed "
     "successfully. Do not unplug the power during the process, it may cause damage."},
    {Msg::CouldNotAllocateMemory, "Could not allocate memory."},
    {Msg::InvalidFile, "Invalid file!"},
    {Msg::DhcpAllocatesAll,
     "DHCP will automatically allocate available IP addresses and apply them to all devices "
     "displayed in the grid table."},
    {Msg::ClickOkToContinue, "Please click OK to contiue or CANCEL to terminate this process."},
    {Msg::BlanksToFill, "Please check to see if there are still blanks need to be filled."},
    {Msg::HasIpConflict, "Has IP address conflict, please check."},
    {Msg::IpAddressConflict, "IP address conflict"},
    {Msg::FactoryDefaultWait, "Factory default need to wait a few seconds to reboot system."},
    {Msg::CommandCannotBeNull, "Command can not be null."},
    {Msg::OnlyOnePercentD, "Here supports only one %d."},
    {Msg::InsertNumberForPercentD, "Please insert a number to replace %d"},
    {Msg::NumberTooSmall, "Number is too small to send cmd."},
    {Msg::CheckUsernamePassword, "Please check username & password."},
    {Msg::ControlPackageError, "Control package Error."},
    {Msg::CheckSetting, "Please check setting."},
    {Msg::ControlPackageSent, "Control package sent."},
    {Msg::ResearchAfterOneMinute, "Please try to re-search the device after one minute."},
    {Msg::FailedToSendPackage, "Failed to send the control package."},
    {Msg::SpecifyNetworkType, "Please specify the network type first."},
    {Msg::RebootAfterRestart,
     "Camera(s) will require 5~10 mins to reboot if restart process has been completed "
     "successfully. Do not unplug the power during the process, it may cause damage."},
    {Msg::RebootAfterFactoryDefault,
     "Camera(s) will require 5~10 mins to reboot if factory default process has been "
     "completed successfully. Do not unplug the power during the process, it may cause "
     "damage."},
    {Msg::InvalidNetmask, "Invalid Netmask."},
    {Msg::InvalidGateway, "Invalid Gateway."},
    {Msg::InvalidDns, "Invalid DNS."},
    {Msg::ReceiveBufferFull, "Receive buffer is full."},
    {Msg::SearchMayBeIncomplete, "(may be incomplete)"},

    {Msg::Notice, "Notice"},
    {Msg::Warning, "Warning"},
    {Msg::Number, "Number"},
    {Msg::DateTime, "Date/Time"},
    {Msg::Error, "Error"},
    {Msg::AppName, "Scanvale"},
    {Msg::SearchUpnp, "Search Upnp..."},
    {Msg::Searching, "Searching..."},
    {Msg::Model, "Model"},
    {Msg::Project, "Project"},
    {Msg::Name, "Name"},
    {Msg::Port, "Port"},
    {Msg::Netmask, "Netmask"},
    {Msg::Mac, "MAC"},
    {Msg::Firmware, "Firmware"},
    {Msg::ZeroDevicesFound, "0 device(s) found!"},
    {Msg::DevicesFound, "device(s) found!"},
    {Msg::Customized, "<Customized>"},
    {Msg::Tcp, "TCP"},
    {Msg::All, "ALL"},
    {Msg::InsertIdPw, "Please Insert the ID/PW:"},
    {Msg::GetFwVer, "Get FW Ver."},
    {Msg::GettingVer, "Getting Ver..."},
    {Msg::SoftwareUpgrade, "Software Upgrade"},
    {Msg::Upgrade, "Upgrade"},
    {Msg::UploadBinaryFile, "Upload the binary file"},
    {Msg::ClickUpgradeToStart, "Click the upgrade button to start the upgrade process"},
    {Msg::ConfigUpload, "Config Upload"},
    {Msg::Upload, "Upload"},
    {Msg::UploadConfigFile, "Upload the config file"},
    {Msg::ClickUploadToStart, "Click the upload button to start the upgrade process"},
    {Msg::CamerasSelected, "Cameras selected."},
    {Msg::CamerasAboutToBeUpgraded,
     "Cameras are about to be upgraded. Please make sure all of the selected units are of "
     "the same project before continuing with the upgrade process."},
    {Msg::Verifying, "Verifying..."},
    {Msg::Uploading, "Uploading..."},
    {Msg::LoginFailed, "Login failed!"},
    {Msg::NoFileSelected, "No file selected."},
    {Msg::UploadFinished, "Upload finished!"},
    {Msg::UploadFailed, "Upload failed!"},
    {Msg::UploadExpired, "Upload expired!"},
    {Msg::CommandError, "Command Error."},
    {Msg::SuccessfullyAllocated, "Successfully allocated."},
    {Msg::FailedToBeAllocated, "Failed to be allocated."},
    {Msg::No, "No."},
    {Msg::Gateway, "Gateway"},
    {Msg::Dns, "DNS"},
    {Msg::StaticIpAllocation, "Static IP Allocation"},
    {Msg::DhcpAllocationStatus, "DHCP Allocation Status"},
    {Msg::SendApiCmd, "Send API Cmd"},
    {Msg::SendingCmd, "Sending Cmd..."},
    {Msg::Ip, "IP"},
    {Msg::Available, "Available"},
    {Msg::BatchNetworkSetup, "Batch Network Setup"},
    {Msg::NetworkSetup, "Network Setup"},
    {Msg::Ok, "OK"},
    {Msg::Invalid, "Invalid"},
    {Msg::Short, "Short"},
    {Msg::Middle, "Middle"},
    {Msg::Long, "Long"},
    {Msg::LogIn, "Log in"},
    {Msg::KeepMeSignedIn, "Keep me Signed-In"},
    {Msg::NoChange, "NoChange"},
    {Msg::IpAddress, "IP Address"},
    {Msg::UpdateStatus, "Update Status"},
    {Msg::AllNetCard, "All NetCard"},
    {Msg::Stop, "Stop"},
    {Msg::NotSent, "Not sent."},
    {Msg::SendingRowOfRows, "Sending %d of %d, about %s left"},
    {Msg::DurationSeconds, "%d s"},
    {Msg::DurationMinutes, "%d min"},
    {Msg::JobsDone, "%d of %d done"},
};

// Lists the slots in kBuiltIn's order; the static_assert below makes the table and the array the
// same length, so every index here is in range.
constexpr std::array<Msg, kNamedMessageSlots> MakeAllSlots() {
  std::array<Msg, kNamedMessageSlots> slots{};
  for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = kBuiltIn[i].slot;
  return slots;
}
static_assert(std::size(kBuiltIn) == kNamedMessageSlots, "every named slot has a built-in text");
constexpr std::array<Msg, kNamedMessageSlots> kAllSlots = MakeAllSlots();

// Accepts only the three sections and slots from 0 to kMessageSlots - 1; Text and Set turn
// anything else into an empty answer or a no-op, whatever number a table key produced.
bool ValidSlot(MessageSection section, int slot) {
  const auto index = static_cast<unsigned>(section);
  return index < 3 && slot >= 0 && slot < kMessageSlots;
}

}  // namespace

// These are the section names Load looks up in a language table; an enum value outside the three
// gets an empty name.
const char* SectionName(MessageSection section) {
  switch (section) {
    case MessageSection::ErrorMessage: return "ErrorMessage";
    case MessageSection::Message: return "Message";
    case MessageSection::ItemString: return "ItemString";
  }
  return "";
}

// One entry per named slot, in the order of kBuiltIn.
const std::array<Msg, kNamedMessageSlots>& AllMessageSlots() { return kAllSlots; }

// Placeholders take values in order, and %d and %s are treated alike because the values are
// already text: "%d of %d done" with {"3", "5"} gives "3 of 5 done". "%%" becomes "%", and a
// placeholder left over once the values run out stays as written, so "%d%%" with no values gives
// "%d%".
std::string FillMessage(std::string_view text, const std::vector<std::string>& values) {
  std::string out;
  out.reserve(text.size());
  auto next = values.begin();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char after = i + 1 < text.size() ? text[i + 1] : '\0';
    if (c == '%' && after == '%') {
      out += '%';
      ++i;
    } else if (c == '%' && (after == 'd' || after == 's') && next != values.end()) {
      out += *next++;
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

// Each backslash and the three characters after it become one break. A break is a blank line until
// the output already holds one, and a newline plus a tab after that. A value with two such
// sequences between "a", "b" and "c" becomes "a\n\nb\n\tc".
std::string ApplyMessageEscapes(std::string_view value) {
  std::string text;
  text.reserve(value.size());
  for (std::size_t i = 0; i < value.size();) {
    if (value[i] != '\\') {
      text += value[i++];
      continue;
    }
    text += text.find("\n\n") == std::string::npos ? "\n\n" : "\n\t";
    i += 4;  // the backslash and the three characters after it; fewer at the end
  }
  return text;
}

// Slots that no built-in entry names stay empty strings until a table sets them.
MessageTexts::MessageTexts() {
  for (const BuiltIn& entry : kBuiltIn) {
    slots_[static_cast<unsigned>(SectionOf(entry.slot))][SlotOf(entry.slot)] = entry.text;
  }
}

// Only the source is locked, because the new object is not yet visible to any other thread.
MessageTexts::MessageTexts(const MessageTexts& other) {
  std::lock_guard lock(other.mutex_);
  slots_ = other.slots_;
}

MessageTexts& MessageTexts::operator=(const MessageTexts& other) {
  // The self-check is needed because scoped_lock would otherwise lock the same mutex twice; with
  // two distinct mutexes it takes both without deadlocking against a copy in the other direction.
  if (this == &other) return *this;
  std::scoped_lock lock(mutex_, other.mutex_);
  slots_ = other.slots_;
  return *this;
}

std::string MessageTexts::Text(Msg msg) const { return Text(SectionOf(msg), SlotOf(msg)); }

// Returns a copy taken under the lock, so a later Set cannot change or invalidate what the caller
// holds.
std::string MessageTexts::Text(MessageSection section, int slot) const {
  if (!ValidSlot(section, slot)) return {};
  std::lock_guard lock(mutex_);
  return slots_[static_cast<unsigned>(section)][slot];
}

void MessageTexts::Set(MessageSection section, int slot, std::string text) {
  if (!ValidSlot(section, slot)) return;
  std::lock_guard lock(mutex_);
  slots_[static_cast<unsigned>(section)][slot] = std::move(text);
}

// An unknown language leaves every text as it was, and a section the table lacks keeps its current
// texts, whether built-in or from an earlier Load.
void MessageTexts::Load(const LanguageTables& tables, std::string_view language) {
  if (!tables.Has(language)) return;
  for (const MessageSection section :
       {MessageSection::ErrorMessage, MessageSection::Message, MessageSection::ItemString}) {
    const TableSection* entries = tables.FindSection(language, SectionName(section));
    if (entries == nullptr) continue;
    for (const auto& [key, value] : *entries) {
      // Each entry takes the lock on its own, so a reader between two entries can see a mix of old
      // and new texts. A key whose number falls outside the slots is dropped by Set, and a key
      // that repeats leaves the last value read.
      Set(section, TableNumber(key), ApplyMessageEscapes(value));
    }
  }
}

}  // namespace scanvale

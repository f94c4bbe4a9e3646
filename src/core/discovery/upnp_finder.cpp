// The UPnP root-device search over GUPnP. GLib and GUPnP stay in this file: their headers
// must never meet Qt's keywords.

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <arpa/inet.h>

#include <libgssdp/gssdp.h>
#include <libgupnp/gupnp.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/upnp_description_fetch.h"
#include "discovery/upnp_engine.h"
#include "protocol/diag_log.h"

namespace scanvale {

namespace {

struct UpnpLocalAddress {
  std::string interface;
  std::string address;
};

// One entry per IPv4 address of an interface that is up and can multicast: a device
// answers to the address that asked, and only from inside that address's subnet.
std::vector<UpnpLocalAddress> SearchAddresses(const std::vector<std::string>& only) {
  std::vector<UpnpLocalAddress> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* it = list; it; it = it->ifa_next) {
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || !it->ifa_name) continue;
    const unsigned flags = it->ifa_flags;
    if (!(flags & IFF_UP) || (flags & IFF_LOOPBACK) || !(flags & IFF_MULTICAST)) continue;
    if (!only.empty() && std::find(only.begin(), only.end(), it->ifa_name) == only.end()) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
    if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) continue;
    out.push_back({it->ifa_name, text});
  }
  freeifaddrs(list);
  return out;
}

using Clock = std::chrono::steady_clock;

// More root devices than any site has; announcements beyond it are ignored, so a flood of
// made-up devices cannot queue documents without end.
constexpr std::size_t kMaxSeenDevices = 1024;
// How often the description transfers are moved on from the search's own main loop.
constexpr guint kPumpInterval = 10;

// A root device as it is seen: one UDN, heard through one or more control points.
struct SeenDevice {
  enum class State { kLoading, kRead, kDropped };
  std::string udn;
  std::string location;
  GUPnPContext* context = nullptr;              // where it was first heard
  std::vector<GSSDPResourceBrowser*> browsers;  // the control points that see it now
  State state = State::kLoading;
  DeviceInformationContainer info;  // once read
};

struct Search {
  GMainLoop* loop = nullptr;
  const std::atomic<bool>* stop = nullptr;
  Clock::time_point end;  // of the search window: no document is waited for beyond it
  UpnpDescriptionFetch descriptions;
  std::vector<SeenDevice> seen;  // in order of first arrival
  bool tooMany = false;
};

SeenDevice* FindSeen(Search& search, std::string_view udn) {
  for (auto& device : search.seen)
    if (device.udn == udn) return &device;
  return nullptr;
}

// Device texts reach the log with their control characters made visible.
std::string Printable(std::string_view text) {
  std::string out;
  for (const unsigned char c : text.substr(0, 256)) {
    if (c >= 0x20 && c != 0x7f) {
      out += static_cast<char>(c);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    }
  }
  return out;
}

void LogDropped(const SeenDevice& device, std::string_view why) {
  DiagLog::Printf("UPnP: %s at %s dropped: %.*s\n", Printable(device.udn).c_str(),
                  Printable(device.location).c_str(), static_cast<int>(why.size()), why.data());
}

// "uuid:...::upnp:rootdevice" names the device "uuid:...".
std::string_view UdnOfUsn(std::string_view usn) { return usn.substr(0, usn.find("::")); }

void OnResourceAvailable(GSSDPResourceBrowser* browser, const char* usn, GList* locations,
                         gpointer user) {
  auto& search = *static_cast<Search*>(user);
  const std::string_view udn = usn ? UdnOfUsn(usn) : std::string_view();
  if (udn.empty()) return;
  if (SeenDevice* device = FindSeen(search, udn)) {
    if (std::find(device->browsers.begin(), device->browsers.end(), browser) ==
        device->browsers.end())
      device->browsers.push_back(browser);
    return;
  }
  const char* location = locations ? static_cast<const char*>(locations->data) : nullptr;
  if (!location || !*location) return;
  if (search.seen.size() >= kMaxSeenDevices) {
    if (!search.tooMany) DiagLog::Printf("UPnP: more than %zu root devices, the rest ignored\n",
                                         kMaxSeenDevices);
    search.tooMany = true;
    return;
  }
  SeenDevice device;
  device.udn = std::string(udn);
  device.location = location;
  device.context = GUPNP_CONTEXT(gssdp_resource_browser_get_client(browser));
  device.browsers.push_back(browser);
  search.descriptions.Start(device.udn, device.location, search.end);
  search.seen.push_back(std::move(device));
}

// A device that has just started may announce itself, leave and come back.
void OnResourceUnavailable(GSSDPResourceBrowser* browser, const char* usn, gpointer user) {
  auto& search = *static_cast<Search*>(user);
  SeenDevice* device = usn ? FindSeen(search, UdnOfUsn(usn)) : nullptr;
  if (!device) return;
  auto& browsers = device->browsers;
  browsers.erase(std::remove(browsers.begin(), browsers.end(), browser), browsers.end());
}

gboolean QuitSearch(gpointer user) {
  g_main_loop_quit(static_cast<Search*>(user)->loop);
  return G_SOURCE_REMOVE;
}

gboolean CheckStop(gpointer user) {
  auto& search = *static_cast<Search*>(user);
  if (!search.stop->load()) return G_SOURCE_CONTINUE;
  g_main_loop_quit(search.loop);
  return G_SOURCE_REMOVE;
}

// Takes a getter's result, which the caller owns; an absent property reads as empty.
std::string Take(char* text) {
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

long CountAndFree(GList* list) {
  const long count = static_cast<long>(g_list_length(list));
  g_list_free_full(list, g_free);
  return count;
}

DeviceInformationContainer ReadDevice(GUPnPDeviceInfo* info) {
  DeviceInformationContainer d;
  const long children = CountAndFree(gupnp_device_info_list_device_types(info));
  d.Set(kUpnpChildren, ChildrenText(children));
  d.Set(kUpnpDescription, Take(gupnp_device_info_get_model_description(info)));
  d.Set(kUpnpFriendlyName, Take(gupnp_device_info_get_friendly_name(info)));
  d.Set(kUpnpHasChildren, YesNo(children > 0));
  d.Set(kUpnpIconURL, Take(gupnp_device_info_get_icon_url(info, "image/gif", 8, 32, 32, FALSE,
                                                          nullptr, nullptr, nullptr, nullptr)));
  // Every device that answers the "upnp:rootdevice" search is a root device, so it has
  // neither a parent nor a root above it.
  d.Set(kUpnpIsRootDevice, YesNo(true));
  d.Set(kUpnpManufacturerName, Take(gupnp_device_info_get_manufacturer(info)));
  d.Set(kUpnpManufacturerURL, Take(gupnp_device_info_get_manufacturer_url(info)));
  d.Set(kUpnpModelName, Take(gupnp_device_info_get_model_name(info)));
  d.Set(kUpnpModelNumber, Take(gupnp_device_info_get_model_number(info)));
  d.Set(kUpnpModelURL, Take(gupnp_device_info_get_model_url(info)));
  d.Set(kUpnpParentDevice, kTopmostDevice);
  d.Set(kUpnpPresentationURL, Take(gupnp_device_info_get_presentation_url(info)));
  d.Set(kUpnpRootDevice, kTopmostDevice);
  d.Set(kUpnpSerialNumber, Take(gupnp_device_info_get_serial_number(info)));
  d.Set(kUpnpServices, ServicesText(CountAndFree(gupnp_device_info_list_service_types(info))));
  const char* type = gupnp_device_info_get_device_type(info);  // borrowed
  d.Set(kUpnpType, type ? type : "");
  const char* udn = gupnp_device_info_get_udn(info);  // borrowed
  d.Set(kUpnpUniqueDeviceName, udn ? udn : "");
  d.Set(kUpnpUPC, Take(gupnp_device_info_get_upc(info)));
  return d;
}

// Elements are found by their local name, whatever namespace the document declares.
xmlNode* ChildElement(xmlNode* parent, const char* name) {
  for (xmlNode* child = parent ? parent->children : nullptr; child; child = child->next)
    if (child->type == XML_ELEMENT_NODE && xmlStrcmp(child->name, BAD_CAST name) == 0)
      return child;
  return nullptr;
}

std::string ChildText(xmlNode* parent, const char* name) {
  xmlNode* element = ChildElement(parent, name);
  xmlChar* content = element ? xmlNodeGetContent(element) : nullptr;
  std::string text = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
  return text;
}

// Reads the root device of a fetched document through GUPnP's own property getters. An
// empty answer when the document is read; else why the device is dropped.
std::string ReadDescription(SeenDevice& device, const std::string& document) {
  xmlDoc* xml = xmlReadMemory(document.data(), static_cast<int>(document.size()),
                              device.location.c_str(), nullptr,
                              XML_PARSE_NONET | XML_PARSE_RECOVER | XML_PARSE_NOERROR |
                                  XML_PARSE_NOWARNING);
  if (!xml) return "the description is not XML";
  GUPnPXMLDoc* doc = gupnp_xml_doc_new(xml);  // owns xml from here
  xmlNode* root = xmlDocGetRootElement(xml);
  xmlNode* element = root && xmlStrcmp(root->name, BAD_CAST "root") == 0
                         ? ChildElement(root, "device") : nullptr;
  std::string why;
  GUri* base = nullptr;
  if (!element) {
    why = "the description has no root device";
  } else if (ChildText(element, "UDN") != device.udn) {
    why = "the description names another device";
  } else {
    std::string urlBase = ChildText(root, "URLBase");
    if (urlBase.empty()) urlBase = device.location;
    base = g_uri_parse(urlBase.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!base) why = "the description's base address is not a URL";
  }
  if (base) {
    const std::string type = ChildText(element, "deviceType");
    GObject* proxy = static_cast<GObject*>(g_object_new(
        GUPNP_TYPE_DEVICE_PROXY, "resource-factory", gupnp_resource_factory_get_default(),
        "context", device.context, "location", device.location.c_str(), "udn",
        device.udn.c_str(), "device-type", type.c_str(), "url-base", base, "document", doc,
        "element", element, nullptr));
    device.info = ReadDevice(GUPNP_DEVICE_INFO(proxy));
    g_object_unref(proxy);
    g_uri_unref(base);
  }
  g_object_unref(doc);
  return why;
}

// Takes in the documents that have come: a device is read at once, so what it costs from then
// on is its nineteen texts, not its document.
gboolean PumpDescriptions(gpointer user) {
  auto& search = *static_cast<Search*>(user);
  for (UpnpDescription& fetched : search.descriptions.Poll()) {
    SeenDevice* device = FindSeen(search, fetched.key);
    if (!device) continue;
    const std::string why = fetched.ok ? ReadDescription(*device, fetched.document)
                                       : "description " + fetched.error;
    device->state = why.empty() ? SeenDevice::State::kRead : SeenDevice::State::kDropped;
    if (!why.empty()) LogDropped(*device, why);
  }
  return G_SOURCE_CONTINUE;
}

struct ControlPoint {
  GUPnPContext* context = nullptr;
  GSSDPResourceBrowser* browser = nullptr;
};

// GUPnP's control point would fetch every description itself, whatever its size; so only
// the SSDP side is GUPnP's here, and the documents are fetched with a bound of our own.
bool OpenControlPoint(const UpnpLocalAddress& local, Search& search, ControlPoint& cp) {
  GError* error = nullptr;
  GInetAddress* address = g_inet_address_new_from_string(local.address.c_str());
  cp.context = gupnp_context_new_full(local.interface.c_str(), address, 0,
                                      GSSDP_UDA_VERSION_1_0, &error);
  if (address) g_object_unref(address);
  if (!cp.context) {
    DiagLog::Printf("UPnP: no context on %s (%s): %s\n", local.interface.c_str(),
                    local.address.c_str(), error ? error->message : "unknown error");
    if (error) g_error_free(error);
    return false;
  }
  cp.browser = gssdp_resource_browser_new(GSSDP_CLIENT(cp.context), "upnp:rootdevice");
  // Devices answer within MX seconds; one keeps the search short.
  gssdp_resource_browser_set_mx(cp.browser, 1);
  g_signal_connect(cp.browser, "resource-available", G_CALLBACK(OnResourceAvailable), &search);
  g_signal_connect(cp.browser, "resource-unavailable", G_CALLBACK(OnResourceUnavailable),
                   &search);
  gssdp_resource_browser_set_active(cp.browser, TRUE);
  return true;
}

void CloseControlPoint(ControlPoint& cp, Search& search) {
  if (cp.browser) {
    g_signal_handlers_disconnect_by_data(cp.browser, &search);
    gssdp_resource_browser_set_active(cp.browser, FALSE);
    g_object_unref(cp.browser);
  }
  if (cp.context) g_object_unref(cp.context);
  cp = {};
}

// Lets disposed sources and sockets finish their callbacks, boundedly.
void Drain(GMainContext* context) {
  for (int i = 0; i < 1000 && g_main_context_pending(context); ++i)
    g_main_context_iteration(context, FALSE);
}

}  // namespace

int FindUpnpRootDevices(const UpnpSearchOptions& options, const std::atomic<bool>& stop,
                        std::vector<DeviceInformationContainer>& devices) {
  devices.clear();
  const std::vector<UpnpLocalAddress> addresses = SearchAddresses(options.interfaces);
  if (addresses.empty()) {
    DiagLog::Append("UPnP: no interface to search on\n");
    return -1;
  }

  // Everything GUPnP creates attaches to the thread's default context: a context of our
  // own keeps the search off any other loop of the process.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  Search search;
  search.loop = g_main_loop_new(context, FALSE);
  search.stop = &stop;
  search.end = Clock::now() + options.window;

  std::vector<ControlPoint> points;
  for (const auto& local : addresses) {
    ControlPoint cp;
    if (OpenControlPoint(local, search, cp)) points.push_back(cp);
  }

  if (!points.empty()) {
    GSource* window = g_timeout_source_new(static_cast<guint>(options.window.count()));
    g_source_set_callback(window, QuitSearch, &search, nullptr);
    g_source_attach(window, context);
    GSource* poll = g_timeout_source_new(100);
    g_source_set_callback(poll, CheckStop, &search, nullptr);
    g_source_attach(poll, context);
    GSource* pump = g_timeout_source_new(kPumpInterval);
    g_source_set_callback(pump, PumpDescriptions, &search, nullptr);
    g_source_attach(pump, context);
    if (!stop.load()) g_main_loop_run(search.loop);
    PumpDescriptions(&search);
    for (GSource* source : {window, poll, pump}) {
      g_source_destroy(source);
      g_source_unref(source);
    }
  }

  for (auto& device : search.seen) {
    if (device.browsers.empty()) continue;  // it left again
    if (device.state == SeenDevice::State::kLoading)
      LogDropped(device, "its description did not come within the search window");
    if (device.state == SeenDevice::State::kRead) devices.push_back(std::move(device.info));
  }
  search.seen.clear();
  for (auto& cp : points) CloseControlPoint(cp, search);
  Drain(context);

  g_main_loop_unref(search.loop);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  DiagLog::Printf("UPnP: %zu root device(s) on %zu address(es)\n", devices.size(),
                  points.size());
  return points.empty() ? -1 : 0;
}

}  // namespace scanvale

// The options table and the command line. The settings file goes through SetMasterOption
// as well, so that both accept the same names, ranges and values.
#include "settings.h"

#include <arpa/inet.h>

#include <utility>
#include <vector>

#include "host/config.h"

namespace {

using C = TMasterConfig;

// Finds a row by its exact name, without the leading dashes, or returns nullptr. Command line
// arguments, settings file keys and SetMasterOption all look names up here, so a new table row is
// known to each of them at once. The pointer leads into the static table and stays valid, which
// lets ParseMasterArgs keep it until the settings file has been applied.
const TMasterOption* FindOption(const std::string& name) {
  for (int i = 0; i < MasterOptionCount; ++i)
    if (name == MasterOptions[i].Name) return &MasterOptions[i];
  return nullptr;
}

// Returns an empty string for an accepted value, otherwise the reason. Text rows other than
// address pass unchecked.
std::string CheckText(const TMasterOption& o, const std::string& value) {
  // RegistryOpen converts this text again without looking at the result, so a host name such as
  // localhost has to be turned down here.
  if (std::string(o.Name) == "address") {
    in_addr a;
    if (inet_pton(AF_INET, value.c_str(), &a) != 1)
      return "address wants an IPv4 address (0.0.0.0 for every interface), not '" + value + "'";
  }
  return "";
}

}  // namespace

// The help text lists the rows in this order. "help" is no setting.
const TMasterOption MasterOptions[] = {
    {"address", mkText, "IP", 0, 0, "0.0.0.0",
     "IPv4 address the HTTP server listens on (0.0.0.0: every\ninterface)", nullptr,
     &C::Address, false},
    {"port", mkNumber, "N", 0, 65535, "10680", "TCP port of the HTTP server, 0 for any free port",
     &C::Port, nullptr, false},
    {"udp-port", mkNumber, "N", 0, 65535, "0",
     "UDP port the status checks are sent from, 0 for any", &C::UdpPort, nullptr, false},
    {"expiry", mkNumber, "S", 1, 86400, "60",
     "seconds a server stays listed after its last answer", &C::ExpirySeconds, nullptr, false},
    {"check-timeout", mkNumber, "S", 1, 10, "2",
     "seconds a registration waits for the server's answer", &C::CheckSeconds, nullptr, false},
    {"per-address-servers", mkNumber, "N", 1, 100000, "16",
     "servers listed for one source address", &C::PerAddressServers, nullptr, false},
    {"per-address-rate", mkNumber, "N", 1, 100000, "2",
     "registrations a second from one source address", &C::PerAddressRate, nullptr, false},
    {"max-servers", mkNumber, "N", 1, 1000000, "10000", "servers listed in all",
     &C::MaxServers, nullptr, false},
    {"http-timeout", mkNumber, "S", 1, 3600, "10",
     "seconds an idle HTTP connection, or the upload of a\nrequest, may take",
     &C::HttpTimeoutSeconds, nullptr, false},
    {"max-connections", mkNumber, "N", 1, 100000, "1000", "HTTP connections at once",
     &C::MaxConnections, nullptr, false},
    {"per-address-connections", mkNumber, "N", 1, 100000, "32",
     "HTTP connections at once from one address", &C::PerAddressConnections, nullptr, false},
    {"quiet", mkSwitch, "", 0, 1, "", "no log on standard output", &C::Quiet, nullptr, false},
    {"config", mkText, "FILE", 0, 0, "",
     "read settings from FILE first (lines key = value,\nkeys as the options above)", nullptr,
     &C::ConfigFile, true},
    {"help", mkSwitch, "", 0, 1, "", "this text", nullptr, nullptr, true},
};
// Derived from the array, so adding a row needs no second edit; the lookup and the help text both
// loop up to it.
const int MasterOptionCount = int(sizeof MasterOptions / sizeof MasterOptions[0]);

// Checks one value and stores it through the row's member pointer. An empty return means success;
// on an error the config is left as it was.
std::string SetMasterOption(TMasterConfig& config, const std::string& name,
                            const std::string& value) {
  const TMasterOption* o = FindOption(name);
  // The help row is in the table for the help text but points to no member, so it is answered like
  // an unknown name.
  if (o == nullptr || (o->Number == nullptr && o->Text == nullptr)) return "unknown option " + name;
  if (o->Kind == mkText) {
    std::string error = CheckText(*o, value);
    if (!error.empty()) return error;
    config.*(o->Text) = value;
    return "";
  }
  long n = 0;
  // Switches come this way too: quiet arrives as "1" and its row allows 0 to 1.
  if (!PlainNumber(value, o->Min, o->Max, n))
    return "--" + name + " wants a number from " + std::to_string(o->Min) + " to " +
           std::to_string(o->Max) + ", not '" + value + "'";
  // The largest upper limit in the table is 1000000, which fits an int; keep that in mind when
  // raising one.
  config.*(o->Number) = int(n);
  return "";
}

// Lays the options out in two columns: the name and its argument in the first 28 characters, the
// description after them. A newline inside a row's Help starts another indented line.
std::string MasterHelpText() {
  std::string text =
      "Usage: vorlen-master [options]\n"
      "The Vorlen server list: game servers register over HTTP, are checked over UDP,\n"
      "and the list is served as /servers.json and as a page at /.\n"
      "\n";
  for (int i = 0; i < MasterOptionCount; ++i) {
    const TMasterOption& o = MasterOptions[i];
    std::string head = std::string("  --") + o.Name + (o.Arg[0] ? std::string(" ") + o.Arg : "");
    std::string help = o.Help;
    if (o.Default[0]) {
      std::string note = std::string("(default ") + o.Default + ")";
      // Only the last line of the description matters for whether the default still fits within 80
      // columns. For max-servers it is 28 + 21 + 1 + 15 = 65, so the note stays on that line; for
      // port it is 28 + 48 + 1 + 15 = 92, so it goes on a new one.
      size_t nl = help.rfind('\n');
      size_t lastLine = help.size() - (nl == std::string::npos ? 0 : nl + 1);
      help += (28 + lastLine + 1 + note.size() > 80 ? "\n" : " ") + note;
    }
    size_t start = 0;
    for (;;) {
      size_t nl = help.find('\n', start);
      // A head that fills the column would run into the description, so it gets a line of its own:
      // "  --per-address-connections N" is 29 characters. After the first round head is empty and
      // this no longer applies.
      if (head.size() >= 28) {
        text += head + "\n";
        head.clear();
      }
      // Pads the head, or makes the whole indent when head is empty.
      head.resize(28, ' ');
      // On the last line nl is npos, and substr cuts the huge length down to what is left.
      text += head + help.substr(start, nl - start) + "\n";
      if (nl == std::string::npos) break;
      start = nl + 1;
      head.clear();
    }
  }
  return text;
}

// Returns true when the master should start. Otherwise message holds the text to print and
// exitCode is 0 for help or 2 for an error, by which main picks stdout or stderr.
bool ParseMasterArgs(int argc, char** argv, TMasterConfig& config, std::string& message,
                     int& exitCode) {
  // The starting values come from the struct itself. The table's Default column is read only by
  // the help text, so a changed default has to be changed in both places.
  config = TMasterConfig{};
  auto fail = [&](const std::string& why) {
    message = "vorlen-master: " + why + "\n";
    exitCode = 2;
    return false;
  };
  // The command line is read whole first, for the settings file it names, and applied
  // after that file, so that it overrides the file.
  std::vector<std::pair<const TMasterOption*, std::string>> given;
  std::string configFile;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i], value;
    size_t eq = arg.find('=');
    // Splits at the first equals sign, so "--port=80" becomes "--port" and "80", and a value may
    // itself contain one.
    bool inlineValue = arg.rfind("--", 0) == 0 && eq != std::string::npos;
    if (inlineValue) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    // Help ends the parsing at once: later arguments are not looked at and no settings file is
    // read.
    if (arg == "--help" || arg == "-h") {
      message = MasterHelpText();
      exitCode = 0;
      return false;
    }
    // A bare word or a single dash gives nullptr as well, and so ends in the same error as an
    // unknown name.
    const TMasterOption* o = arg.rfind("--", 0) == 0 ? FindOption(arg.substr(2)) : nullptr;
    if (o == nullptr) return fail("unknown option " + arg + " (--help lists them)");
    // A switch stands for "1" and does not consume the argument after it.
    if (o->Kind == mkSwitch) {
      value.assign(1, '1');
    } else if (!inlineValue) {
      if (i + 1 >= argc) return fail(arg + " needs a value");
      // The next argument is taken as it is, even when it begins with dashes.
      value = argv[++i];
    }
    // Comparing the member pointer recognises the config row without its name. With several of
    // them the last one names the file that is read.
    if (o->Text == &TMasterConfig::ConfigFile) configFile = value;
    // The value is not checked yet; that happens after the file, so an error in the file is
    // reported before a bad value here.
    given.push_back({o, value});
  }
  if (!configFile.empty()) {
    std::vector<TConfigEntry> entries;
    std::string error;
    // Called for the entries of the file; false stops with the reason in why.
    auto apply = [&](const std::string& key, const std::string& value, std::string& why) {
      const TMasterOption* o = FindOption(key);
      // Rows marked CommandLineOnly, config and help, are refused here, so a settings file cannot
      // name another one.
      if (o == nullptr || o->CommandLineOnly) {
        why = "unknown key '" + key + "'";
        return false;
      }
      std::string text = value;
      if (o->Kind == mkSwitch && !SwitchValue(key, value, text, why)) return false;
      why = SetMasterOption(config, key, text);
      // The range message starts with the option as typed, "--port wants a number"; keys in the
      // file have no dashes, so they are cut off.
      if (why.rfind("--", 0) == 0) why.erase(0, 2);
      return why.empty();
    };
    // The file is read into entries before the first one is applied. A failure while applying may
    // leave config partly filled, so the caller must not use it after false.
    if (!ReadConfigFile(configFile, entries, error) ||
        !ApplyConfigEntries(entries, configFile, apply, error)) {
      message = error + "\n";
      exitCode = 2;
      return false;
    }
  }
  // Applied in the order given, so the last of a repeated option wins: "--port 1 --port 2" leaves
  // 2.
  for (const auto& [o, value] : given) {
    std::string error = SetMasterOption(config, o->Name, value);
    if (!error.empty()) return fail(error);
  }
  return true;
}

// What the program kvdbf and its module of heavier commands share: the command registry, the command line,
// CSV records and the way a command runs and fails.
#include <unistd.h>

#include <cstdio>
#include <istream>
#include <map>

#include "platform/sys/cp949.h"
#include "platform/xbase/error.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/order_list.h"
#include "tests/tools/kvdbf/kvdbf.h"

namespace kvdbf {

namespace {
std::map<std::string, TCommandEntry>& Registry() {
  static std::map<std::string, TCommandEntry> r;
  return r;
}
}  // namespace

const std::map<std::string, TCommandEntry>& Commands() { return Registry(); }

TKvdbfCommand::TKvdbfCommand(std::string name, std::string usage, CommandFn fn) {
  Registry()[std::move(name)] = {std::move(usage), std::move(fn)};
}

bool TArgs::Has(const std::string& opt) const {
  for (const auto& o : options)
    if (o.first == opt) return true;
  return false;
}

std::string TArgs::Get(const std::string& opt) const {
  for (const auto& o : options)
    if (o.first == opt) return o.second;
  return {};
}

TArgs ParseArgs(const std::vector<std::string>& args, const std::vector<std::string>& valueOptions) {
  TArgs out;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      bool takesValue = false;
      for (const auto& v : valueOptions) takesValue |= v == a;
      if (takesValue) {
        if (i + 1 >= args.size()) throw TFail("option " + a + " needs a value");
        out.options.emplace_back(a, args[++i]);
      } else {
        out.options.emplace_back(a, "");
      }
    } else {
      out.positional.push_back(a);
    }
  }
  return out;
}

bool ReadCsvRecord(std::istream& in, std::vector<std::string>& fields) {
  fields.clear();
  // Character by character from the stream's buffer (the stream's own get() checks its state each time).
  std::streambuf& sb = *in.rdbuf();
  int c = sb.sbumpc();
  if (c == EOF) return false;
  std::string cur;
  bool quoted = false, any = false;
  for (;; c = sb.sbumpc()) {
    if (c == EOF) {
      if (quoted) throw TFail("CSV ends inside a quoted field");
      break;
    }
    any = true;
    char ch = static_cast<char>(c);
    if (quoted) {
      if (ch == '"') {
        if (sb.sgetc() == '"') {
          sb.sbumpc();
          cur.push_back('"');
        } else {
          quoted = false;
        }
      } else {
        cur.push_back(ch);
      }
    } else if (ch == '"') {
      quoted = true;
    } else if (ch == ',') {
      fields.push_back(std::move(cur));
      cur.clear();
    } else if (ch == '\n') {
      break;
    } else if (ch == '\r') {
      if (sb.sgetc() == '\n') sb.sbumpc();
      break;
    } else {
      cur.push_back(ch);
    }
  }
  if (any) fields.push_back(std::move(cur));
  return true;
}

std::string CsvField(const std::string& s) {
  bool quote = s.find_first_of(",\"\r\n") != std::string::npos || (!s.empty() && (s.front() == ' ' || s.back() == ' '));
  if (!quote) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

const char* MoreUsage(std::string_view name) {
  for (const TMoreCommand& c : kMoreCommands)
    if (name == c.name) return c.usage;
  return "";
}

int RunCommand(const CommandFn& fn, const std::vector<std::string>& args) {
  // A table read without a structural index it has outgrown (the tool opens read-only) says so here.
  kv::xbase::SetIndexLeftOutNotice([](const std::string& file, const std::string& why) {
    std::fprintf(stderr, "kvdbf: %s: %s; the table is read without this index (open it for writing to rebuild it)\n",
                 kv::sys::Cp949ToUtf8(file).c_str(), kv::sys::Cp949ToUtf8(why).c_str());
  });
  try {
    return fn(args);
  } catch (const kv::xbase::KvError& e) {
    // The engine's texts and file names are the system's (CP949); the terminal speaks UTF-8.
    std::string msg = kv::sys::Cp949ToUtf8(e.description);
    // A damaged index's finding (what is wrong with it, where) is kept apart from the description.
    if (e.description == kv::xbase::kIndexCorruptText && !e.operation.empty())
      msg += ": " + kv::sys::Cp949ToUtf8(e.operation);
    if (!e.fileName.empty()) msg += " (" + kv::sys::Cp949ToUtf8(e.fileName) + ")";
    // A command that would write a table the user may only read (the file, or its folder, not writable)
    // says so: reading it (dump, export, print, statistics) needs no more than read access.
    if (e.genCode == kv::xbase::EG_READONLY ||
        (e.osCode == 5 && e.genCode == kv::xbase::EG_OPEN && ::access(e.fileName.c_str(), R_OK) == 0))
      msg = "the table is read-only: " + msg;
    std::fprintf(stderr, "kvdbf: %s\n", msg.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kvdbf: %s\n", e.what());
  }
  return 1;
}

}  // namespace kvdbf


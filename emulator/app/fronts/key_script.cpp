/*
 * Turns a --keys script into the list of steps the key-script front replays. parseKeyScript first
 * splits the text into words, keeping quoted blanks inside a word. It then reads each word as a
 * mark (wait:, until:, shot:), a bare shot, or a key name with an optional *N repeat that expands
 * into N separate Key steps. Key names and codes come from the toolkit, so keyNames and keyCode
 * only wrap emu calls. Any malformed word throws KeyScriptError, and no partial list is returned.
 */
#include "emulator/app/fronts/key_script.h"

#include <cctype>
#include <cstdlib>
#include <host/gui/ewidget.h>

#include "emulator/toolkit/emu.h"

namespace app {

// The toolkit's key names (emu::keyName) are the only ones; scripts, the terminal
// and the window all translate into them.
const std::vector<std::string>& keyNames() {
  // Built once on first use, from code 0 through keyMenu.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (int k = 0; k <= keyMenu; ++k) n.push_back(emu::keyName(k));
    return n;
  }();
  return names;
}

int keyCode(const std::string& name) { return emu::keyFromName(name); }

namespace {

std::string keyList() {
  std::string s;
  // Names are joined with single blanks, so names a, b and c give "a b c".
  for (const auto& n : keyNames()) s += (s.empty() ? "" : " ") + n;
  return s;
}

bool allDigits(const std::string& s) {
  // At most 9 digits keeps atoi within int range: 999999999 fits, while ten digits could exceed
  // it.
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Splits on blanks; a double or single quote keeps blanks inside one word.
std::vector<std::string> words(const std::string& script) {
  std::vector<std::string> out;
  std::string cur;
  bool inWord = false;
  char quote = 0;
  // Quotes stay in the word, so until:"Scan done" remains one word with its quotes, for parseUntil
  // and shot: to strip.
  for (char c : script) {
    // Inside a quote, every character including blanks is kept until the same quote character
    // comes back; the other kind of quote is plain text there.
    if (quote) {
      cur += c;
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      cur += c;
      quote = c;
      inWord = true;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      // Runs of blanks yield no empty words, because only a started word is pushed.
      if (inWord) out.push_back(cur);
      cur.clear();
      inWord = false;
    } else {
      cur += c;
      inWord = true;
    }
  }
  // A quote left open fails the whole script, naming the text collected since the last blank.
  if (quote) throw KeyScriptError("key script: unclosed quote in '" + cur + "'");
  if (inWord) out.push_back(cur);
  return out;
}

// arg is what follows until:. A quoted arg may carry :SECONDS after its closing quote, so
// until:'Scan done':20 gives name "Scan done" and boundS 20.
ScriptStep parseUntil(const std::string& word, const std::string& arg) {
  ScriptStep s;
  s.kind = ScriptStep::Until;
  if (!arg.empty() && (arg[0] == '"' || arg[0] == '\'')) {
    // words() only lets through words whose quotes close, so close is found here. The closing
    // quote need not end the word.
    auto close = arg.find(arg[0], 1);
    s.name = arg.substr(1, close - 1);
    std::string rest = arg.substr(close + 1);
    if (!rest.empty()) {
      char* end = nullptr;
      double b = rest[0] == ':' ? std::strtod(rest.c_str() + 1, &end) : 0;
      // b stays 0 unless rest starts with ':'. A tail without a colon, an empty number, trailing
      // text and a bound of 0 or less therefore all reach the same error: ":20" gives 20, while
      // ":20s" fails on end and ":0" fails on b.
      if (rest[0] != ':' || rest.size() < 2 || *end != '\0' || !(b > 0))
        throw KeyScriptError("key script: '" + word + "': after the quoted text only :SECONDS may follow");
      s.boundS = b;
    }
  } else {
    // Unquoted text is taken whole, including any further colon, so until:a:5 waits for the text
    // "a:5".
    s.name = arg;
  }
  // Catches both until: and until:"".
  if (s.name.empty()) throw KeyScriptError("key script: '" + word + "' waits for no text");
  return s;
}

}  // namespace

std::vector<ScriptStep> parseKeyScript(const std::string& script) {
  std::vector<ScriptStep> steps;
  for (const std::string& w : words(script)) {
    // The word splits at its first colon only, so head is the mark and arg keeps any later colons.
    auto colon = w.find(':');
    std::string head = colon == std::string::npos ? w : w.substr(0, colon);
    std::string arg = colon == std::string::npos ? "" : w.substr(colon + 1);
    if (colon != std::string::npos && head == "wait") {
      if (!allDigits(arg)) throw KeyScriptError("key script: '" + w + "' needs milliseconds, e.g. wait:500");
      ScriptStep s;
      s.kind = ScriptStep::Wait;
      // allDigits makes atoi exact here; wait:0 is accepted and does not sleep at all.
      s.waitMs = std::atoi(arg.c_str());
      steps.push_back(s);
    } else if (colon != std::string::npos && head == "until") {
      steps.push_back(parseUntil(w, arg));
    } else if (colon != std::string::npos && head == "shot") {
      // Quotes around the file are stripped only when they match at both ends, so shot:"a b.png"
      // names a b.png.
      if (arg.size() >= 2 && (arg[0] == '"' || arg[0] == '\'') && arg.back() == arg[0])
        arg = arg.substr(1, arg.size() - 2);
      if (arg.empty()) throw KeyScriptError("key script: '" + w + "' needs a file, e.g. shot:screen.png");
      ScriptStep s;
      s.kind = ScriptStep::Shot;
      s.name = arg;
      steps.push_back(s);
    } else if (w == "shot") {
      ScriptStep s;   // the --screenshot file
      s.kind = ScriptStep::Shot;
      steps.push_back(s);
    } else if (colon != std::string::npos) {
      throw KeyScriptError("key script: unknown mark '" + w + "'; marks are wait:MS, until:\"TEXT\" and shot:FILE");
    } else {
      std::string name = w;
      int repeat = 1;
      auto star = w.find('*');
      // Only the first * splits. down*3 gives three Key steps; down*0, down*1001 and down* all
      // fail.
      if (star != std::string::npos) {
        name = w.substr(0, star);
        std::string n = w.substr(star + 1);
        if (!allDigits(n) || std::atoi(n.c_str()) < 1 || std::atoi(n.c_str()) > 1000)
          throw KeyScriptError("key script: '" + w + "': a repeat is KEY*N with N from 1 to 1000");
        repeat = std::atoi(n.c_str());
      }
      // The name is checked after the repeat, so an unknown key with a valid repeat reports the
      // bare key name.
      int code = keyCode(name);
      if (code < 0)
        throw KeyScriptError("key script: unknown key '" + name + "'; keys are: " + keyList());
      for (int i = 0; i < repeat; ++i) {
        ScriptStep s;
        s.kind = ScriptStep::Key;
        s.key = code;
        s.name = name;
        steps.push_back(s);
      }
    }
  }
  return steps;
}

}  // namespace app

/*
 * Turns line-oriented record source into a RecordContent and its encoded bytes, checks compiled
 * records against a shape and a uniform binding table, and writes records back out as source. Each
 * non-blank line goes through forEachTokenLine to Compiler::statement. The Compiler keeps the
 * current clip and track, the running slot and 16-bit word totals, and the source line of every
 * parameter, clip, track and key. Rules are enforced by throwing SyntaxError, which
 * compileRecordSource turns into 'file:line: message', stopping at the first bad line. The
 * compiled record is then encoded and decoded again, so the loader's own check also applies and
 * supplies the stream ends.
 */
#include "timeline/RecordSource.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <system_error>

#include "timeline/Timeline.h"

namespace timeline {

namespace {

// Compiler::words_ counts 16-bit words, so the 16-bit stream may hold at most half the float
// stream's byte offset before it would run into the floats.
constexpr long kWordLimit = static_cast<long>(kFloatStreamOffset / 2);
constexpr long kCountLimit = 65535;

// Drops everything from '#' on, then splits at spaces, tabs and carriage returns, so CRLF lines
// parse like LF ones. For example, 'key 1 2.5 # end' gives key, 1 and 2.5; empty tokens are never
// produced.
std::vector<std::string_view> splitLine(std::string_view line) {
  if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
    line = line.substr(0, hash);
  }
  std::vector<std::string_view> tokens;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
    if (end > at) tokens.push_back(line.substr(at, end - at));
    at = end;
  }
  return tokens;
}

// Hands the tokens of every line that has any to `take(line, tokens)`, lines
// counted from 1, and stops at the first fault `take` returns.
template <typename Take>
std::string forEachTokenLine(std::string_view text, Take take) {
  int line = 0;
  std::size_t at = 0;
  // Testing at <= size also visits a final line that lacks a newline. When the text ends in '\n',
  // the empty line found past it has no tokens and is skipped.
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    ++line;
    const std::vector<std::string_view> tokens = splitLine(text.substr(at, end - at));
    at = end + 1;
    if (tokens.empty()) continue;
    if (std::string fault = take(line, tokens); !fault.empty()) return fault;
  }
  return {};
}

std::optional<long> parseInteger(std::string_view token) {
  long value = 0;
  const auto [end, status] = std::from_chars(token.data(), token.data() + token.size(), value);
  // The whole token must be consumed, so '12x' fails. std::from_chars takes no leading '+' or
  // spaces and reports overflow through its status, which also yields nullopt.
  if (status != std::errc{} || end != token.data() + token.size()) return std::nullopt;
  return value;
}

std::optional<float> parseFloat(std::string_view token) {
  float value = 0.0f;
  const auto [end, status] = std::from_chars(token.data(), token.data() + token.size(), value);
  // from_chars accepts 'inf' and 'nan', so finiteness is checked separately; values out of float
  // range fail through the status.
  if (status != std::errc{} || end != token.data() + token.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// std::to_chars without a format gives the shortest text that reads back as the same float, so
// formatted source recompiles to identical values.
std::string floatText(float value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

bool isIdentifier(std::string_view name) {
  if (name.empty()) return false;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(name[0])) return false;
  for (char c : name) {
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

// A name's position is the code it stands for: 'set' is 0 and 'multiply' is 2, and below,
// 'hermite' is 4.
constexpr std::string_view kBlendNames[] = {"set", "add", "multiply"};
constexpr std::string_view kInterpolationNames[] = {"step", "linear", "catmull-rom", "cosine",
                                                    "hermite"};

// Tries the names first, then any integer from 0 to 65535. So 'add' and '1' both give 1, and codes
// past the table stay expressible.
template <std::size_t N>
std::optional<std::uint16_t> parseNamed(std::string_view token, const std::string_view (&names)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    if (token == names[i]) return static_cast<std::uint16_t>(i);
  }
  if (const auto number = parseInteger(token); number && *number >= 0 && *number <= kCountLimit) {
    return static_cast<std::uint16_t>(*number);
  }
  return std::nullopt;
}

template <std::size_t N>
std::string namedText(std::uint16_t value, const std::string_view (&names)[N]) {
  if (value < N) return std::string(names[value]);
  return std::to_string(value);
}

struct SyntaxError {
  std::string message;
};

// Builds a CompiledRecord statement by statement. Scenes must precede plain clips. Blend,
// interpolation, setting, track and key statements attach to the latest clip or track, so
// statement order is the record's structure.
class Compiler {
 public:
  explicit Compiler(CompiledRecord& out) : out_(out) {}

  void statement(const std::vector<std::string_view>& tokens) {
    const std::string_view keyword = tokens[0];
    if (keyword == "parameter") {
      parameter(tokens);
    } else if (keyword == "scene") {
      scene(tokens);
    } else if (keyword == "clip") {
      clip(tokens);
    } else if (keyword == "setting") {
      setting(tokens);
    } else if (keyword == "blend") {
      clipMode(tokens, "blend", seenBlend_, [&](std::string_view token) {
        return parseNamed(token, kBlendNames);
      }, &RecordClip::blendMode);
    } else if (keyword == "interpolation") {
      clipMode(tokens, "interpolation", seenInterpolation_, [&](std::string_view token) {
        return parseNamed(token, kInterpolationNames);
      }, &RecordClip::interpolation);
    } else if (keyword == "track") {
      track(tokens);
    } else if (keyword == "key") {
      key(tokens);
    } else {
      fail("unknown statement '" + std::string(keyword) + "'");
    }
    // Checked after every statement against the total so far, so the first statement that
    // overflows the 16-bit stream is the one reported; the message gives the size in bytes.
    if (words_ > kWordLimit) {
      fail("the record's 16-bit stream would run past offset 4096 (" + std::to_string(2 * words_) +
           " bytes)");
    }
  }

  // Must be called before statement so that recorded lines and duplicate-declaration messages name
  // this line.
  void setLine(int line) { line_ = line; }

 private:
  [[noreturn]] static void fail(std::string message) { throw SyntaxError{std::move(message)}; }

  static void arity(const std::vector<std::string_view>& tokens, std::size_t count, const char* form) {
    if (tokens.size() != count) fail(std::string("expected '") + form + "'");
  }

  static float number(std::string_view token, const char* what) {
    const auto value = parseFloat(token);
    if (!value) fail(std::string(what) + " '" + std::string(token) + "' is not a finite number");
    return *value;
  }

  static std::uint16_t word(std::string_view token, const char* what, long limit) {
    const auto value = parseInteger(token);
    // Negative, non-integer and too-large values all get the same message naming the allowed
    // range.
    if (!value || *value < 0 || *value > limit) {
      fail(std::string(what) + " '" + std::string(token) + "' is not an integer from 0 to " +
           std::to_string(limit));
    }
    return static_cast<std::uint16_t>(*value);
  }

  RecordContent& content() { return out_.content; }

  void parameter(const std::vector<std::string_view>& tokens) {
    if (tokens.size() < 3) fail("expected 'parameter NAME [@BASE] COMPONENTS DEFAULT...'");
    const std::string name(tokens[1]);
    if (!isIdentifier(name)) fail("parameter name '" + name + "' is not an identifier");
    // Names are unique; the line of the earlier declaration comes from parameterLines through the
    // stored index.
    if (const auto found = indices_.find(name); found != indices_.end()) {
      fail("parameter '" + name + "' is already declared on line " +
           std::to_string(out_.parameterLines[found->second]));
    }
    if (content().componentCounts.size() >= kCountLimit) fail("more than 65535 parameters");
    std::size_t at = 2;
    // @BASE does not place the parameter; it only asserts the running slot total. After parameters
    // of 3 and 4 components, the next must say @7 or omit it.
    if (tokens[at].starts_with('@')) {
      const auto base = parseInteger(tokens[at].substr(1));
      if (!base) fail("base '" + std::string(tokens[at]) + "' is not '@' and a slot number");
      if (*base != static_cast<long>(slots_)) {
        fail("parameter '" + name + "' starts at slot " + std::to_string(slots_) + ", not at " +
             std::string(tokens[at]));
      }
      ++at;
    }
    if (at >= tokens.size()) fail("parameter '" + name + "' has no component count");
    const std::uint16_t components = word(tokens[at], "component count", kMaxComponentCount);
    if (components < 1) fail("component count of '" + name + "' is 0; it must be 1 to 16");
    ++at;
    // Defaults must match the component count exactly. They are appended to one flat list in
    // declaration order, so a parameter's defaults start at its base slot.
    if (tokens.size() - at != components) {
      fail("parameter '" + name + "' has " + std::to_string(components) + " components but " +
           std::to_string(tokens.size() - at) + " defaults");
    }
    for (; at < tokens.size(); ++at) content().defaults.push_back(number(tokens[at], "default"));
    // A parameter's index is its declaration position, and tracks store that index. Each parameter
    // costs one 16-bit word.
    indices_.emplace(name, out_.parameterNames.size());
    out_.parameterNames.push_back(name);
    out_.parameterLines.push_back(line_);
    content().componentCounts.push_back(components);
    slots_ += components;
    words_ += 1;
  }

  // The delta that takes `from` to `to` in one single-precision addition:
  // the rounded difference or, failing that, one of its neighbours. Reports
  // the nearest reachable value when none does.
  static float reachingDelta(float from, float to, const char* what) {
    // Tries the plain difference, then one ulp above and one ulp below it, and accepts the first
    // whose single-precision addition to `from` lands exactly on `to`. If none does, fail reports
    // what the plain difference reaches instead.
    const float delta = to - from;
    for (const float candidate : {delta, std::nextafter(delta, INFINITY), std::nextafter(delta, -INFINITY)}) {
      if (from + candidate == to) return candidate;
    }
    fail(std::string(what) + " " + floatText(to) + " cannot be reached from " + floatText(from) +
         " in single precision (nearest: " + floatText(from + delta) + ")");
  }

  // Start delta and duration of a clip given by absolute beats, such that
  // single-precision accumulation gives back exactly the authored beats.
  void span(RecordClip& clip, std::string_view startToken, std::string_view endToken) {
    const float start = number(startToken, "start");
    const float end = number(endToken, "end");
    if (!(end > start)) {
      fail("the span ends at " + floatText(end) + ", not after its start " + floatText(start));
    }
    // Starts are deltas from the previous clip's start, not its end, beginning from 0. They may go
    // backwards, since reachingDelta allows negative deltas. The duration is the delta from start
    // to end.
    clip.startDelta = reachingDelta(previousStart_, start, "start");
    clip.duration = reachingDelta(start, end, "end");
    clip.start = start;
    clip.end = end;
    previousStart_ = start;
  }

  // Clears the per-clip state before the new clip exists. Nulling currentTrack_ keeps keys from
  // attaching to an older clip's track, and that pointer could dangle once emplace_back
  // reallocates the clip vector. Each clip costs three 16-bit words.
  RecordClip& openClip() {
    if (content().clips.size() >= kCountLimit) fail("more than 65535 clips");
    seenBlend_ = false;
    seenInterpolation_ = false;
    currentTrack_ = nullptr;
    words_ += 3;
    return content().clips.emplace_back();
  }

  void scene(const std::vector<std::string_view>& tokens) {
    arity(tokens, 4, "scene FACTORY START END");
    // Scenes must all come first so that scene i pairs with clip i, which measureShape and
    // formatRecordSource rely on. A scene costs two words beyond its clip's three.
    if (plainClips_) fail("scenes must come before the plain clips");
    std::uint16_t factory = 0;
    if (tokens[1] == "main") {
      factory = kMainSceneFactory;
    } else if (tokens[1] == "end-marker") {
      factory = kEndMarkerFactory;
    } else {
      fail("unknown scene factory '" + std::string(tokens[1]) + "' (main or end-marker)");
    }
    RecordClip& clip = openClip();
    span(clip, tokens[2], tokens[3]);
    content().scenes.push_back(RecordScene{factory, {}});
    out_.clipLines.push_back(line_);
    inScene_ = true;
    words_ += 2;
  }

  void clip(const std::vector<std::string_view>& tokens) {
    arity(tokens, 3, "clip START END");
    RecordClip& clip = openClip();
    span(clip, tokens[1], tokens[2]);
    out_.clipLines.push_back(line_);
    // Once a plain clip exists, no scene may follow, so later settings have no scene to attach to.
    plainClips_ = true;
    inScene_ = false;
  }

  RecordClip& currentClip(const char* what) {
    if (content().clips.empty()) fail(std::string(what) + " outside a scene or clip");
    return content().clips.back();
  }

  void setting(const std::vector<std::string_view>& tokens) {
    arity(tokens, 3, "setting KEY VALUE");
    // inScene_ is true only while the latest clip is a scene, so settings always land in
    // scenes.back(), the scene of that clip. Each setting costs two words.
    if (!inScene_) fail("setting outside a scene");
    RecordScene& scene = content().scenes.back();
    if (scene.settings.size() >= kCountLimit) fail("more than 65535 settings in one scene");
    scene.settings.push_back(
        RecordSetting{word(tokens[1], "setting key", kCountLimit), word(tokens[2], "setting value", kCountLimit)});
    words_ += 2;
  }

  template <typename Parse>
  void clipMode(const std::vector<std::string_view>& tokens, const char* what, bool& seen,
                Parse parse, std::uint16_t RecordClip::*field) {
    if (tokens.size() != 2) fail(std::string("expected '") + what + " MODE'");
    RecordClip& clip = currentClip(what);
    // Each mode may be given once per clip and only before the clip's first track. Key checks and
    // the extra word per Hermite key depend on the interpolation in force when each key is read,
    // so changing it later would leave them wrong.
    if (seen) fail(std::string(what) + " is already given for this clip");
    if (!clip.tracks.empty()) fail(std::string(what) + " must come before the clip's tracks");
    const auto value = parse(tokens[1]);
    if (!value) fail("unknown " + std::string(what) + " '" + std::string(tokens[1]) + "'");
    clip.*field = *value;
    seen = true;
  }

  void track(const std::vector<std::string_view>& tokens) {
    arity(tokens, 2, "track PARAMETER");
    RecordClip& clip = currentClip("track");
    // The parameter must already be declared, and its index from indices_ is stored. The new track
    // becomes currentTrack_, costs two words and records its line in trackLines.
    const auto found = indices_.find(std::string(tokens[1]));
    if (found == indices_.end()) fail("unknown parameter '" + std::string(tokens[1]) + "'");
    if (clip.tracks.size() >= kCountLimit) fail("more than 65535 tracks in one clip");
    currentTrack_ = &clip.tracks.emplace_back();
    currentTrack_->parameter = static_cast<std::uint16_t>(found->second);
    out_.trackLines.push_back(line_);
    words_ += 2;
  }

  void key(const std::vector<std::string_view>& tokens) {
    if (tokens.size() < 2) fail("expected 'key TIME [flags F] VALUE...'");
    if (currentTrack_ == nullptr) fail("key outside a track");
    // currentTrack_ is non-null only after a track in the latest clip, so clips.back() is that
    // track's clip.
    const RecordClip& clip = content().clips.back();
    RecordTrack& track = *currentTrack_;
    if (track.keys.size() >= kCountLimit) fail("more than 65535 keys in one track");
    RecordKey key;
    key.time = number(tokens[1], "key time");
    // Times must rise strictly within a track. Each key stores the delta from the previous key's
    // time, or from 0 for the first key, which may therefore have any time.
    const float previous = track.keys.empty() ? 0.0f : track.keys.back().time;
    if (!track.keys.empty() && !(key.time > previous)) {
      fail("key time " + floatText(key.time) + " does not come after the previous key time " +
           floatText(previous));
    }
    key.timeDelta = reachingDelta(previous, key.time, "key time");
    std::size_t at = 2;
    // The optional 'flags F' pair follows the time, is allowed only in Hermite clips and takes
    // values from 0 to 255.
    if (at < tokens.size() && tokens[at] == "flags") {
      if (clip.interpolation != kHermiteInterpolation) {
        fail("flags are only allowed in clips with hermite interpolation");
      }
      if (at + 1 >= tokens.size()) fail("flags without a value");
      key.flags = word(tokens[at + 1], "flags", 255);
      at += 2;
    }
    const std::size_t components = content().componentCounts[track.parameter];
    if (tokens.size() - at != components) {
      fail("parameter '" + out_.parameterNames[track.parameter] + "' takes " +
           std::to_string(components) + " values per key, not " + std::to_string(tokens.size() - at));
    }
    for (; at < tokens.size(); ++at) key.values.push_back(number(tokens[at], "key value"));
    track.keys.push_back(std::move(key));
    out_.keyLines.push_back(line_);
    if (clip.interpolation == kHermiteInterpolation) words_ += 1;
  }

  CompiledRecord& out_;
  int line_ = 0;
  std::map<std::string, std::size_t> indices_;
  std::size_t slots_ = 0;
  // Running count of the 16-bit words the statements so far add up to, starting at 3 before the
  // first statement; compared with kWordLimit.
  long words_ = 3;
  float previousStart_ = 0.0f;
  bool plainClips_ = false;
  bool inScene_ = false;
  bool seenBlend_ = false;
  bool seenInterpolation_ = false;
  // The track that key statements append to. It points into the latest clip's tracks and is reset
  // by each new clip.
  RecordTrack* currentTrack_ = nullptr;
};

}  // namespace

SourceResult compileRecordSource(std::string_view text, std::string_view fileName) {
  SourceResult result;
  Compiler compiler(result.record);
  // Each line gets its number set before its statement runs. The first SyntaxError becomes
  // 'file:line: message' and ends the walk.
  result.error = forEachTokenLine(text, [&](int line, const std::vector<std::string_view>& tokens) {
    compiler.setLine(line);
    try {
      compiler.statement(tokens);
    } catch (const SyntaxError& error) {
      return std::string(fileName) + ":" + std::to_string(line) + ": " + error.message;
    }
    return std::string();
  });
  // On error, the partly built record is returned without bytes.
  if (!result.error.empty()) return result;
  result.record.bytes = encodeRecord(result.record.content);
  // The compiler's rules imply the record's invariants; holding it to the
  // loader's own check keeps the two from drifting apart.
  RecordContent decoded;
  // Decodes the fresh bytes with the loader's check. A fault marks the result as failed, yet the
  // decoded stream ends are copied into the content either way.
  const std::string fault =
      decodeRecord(result.record.bytes, kShowFactoryCount, decoded);
  if (!fault.empty()) result.error = std::string(fileName) + ": compiled record is not sound: " + fault;
  result.record.content.wordStreamEnd = decoded.wordStreamEnd;
  result.record.content.floatStreamEnd = decoded.floatStreamEnd;
  return result;
}

std::string checkRecordShape(const CompiledRecord& record, const RecordShape& expected,
                             std::string_view fileName) {
  const auto at = [&](int line) { return std::string(fileName) + ":" + std::to_string(line) + ": "; };
  const auto lists = [](const std::vector<std::uint16_t>& values, std::uint16_t value) {
    return std::find(values.begin(), values.end(), value) != values.end();
  };
  const RecordContent& content = record.content;
  std::size_t track = 0, key = 0;
  // Walks clips, tracks and keys in compile order, so the running track and key counters index
  // trackLines and keyLines, and each rule break is reported at its own statement.
  for (std::size_t c = 0; c < content.clips.size(); ++c) {
    const RecordClip& clip = content.clips[c];
    if (!lists(expected.blendModes, clip.blendMode)) {
      return at(record.clipLines[c]) + "the clip blends with mode " + std::to_string(clip.blendMode) +
             ", which the record's shape does not allow";
    }
    if (!lists(expected.interpolations, clip.interpolation)) {
      return at(record.clipLines[c]) + "the clip interpolates with kind " +
             std::to_string(clip.interpolation) + ", which the record's shape does not allow";
    }
    for (const RecordTrack& t : clip.tracks) {
      // A track on parameter 0 is an error here only when the shape wants none; otherwise the
      // remap count is compared below.
      if (t.parameter == 0 && expected.remapTracks == 0) {
        return at(record.trackLines[track]) + "the track drives parameter 0 '" + record.parameterNames[0] +
               "', which the record's shape leaves undriven";
      }
      ++track;
      for (const RecordKey& k : t.keys) {
        // Only the low 8 bits count, as in measureShape, and only for keys in Hermite clips.
        const int flags = k.flags & 0xff;
        if (clip.interpolation == kHermiteInterpolation &&
            (flags < expected.lowestFlags || flags > expected.highestFlags)) {
          return at(record.keyLines[key]) + "flags " + std::to_string(flags) + " lie outside " +
                 std::to_string(expected.lowestFlags) + " to " + std::to_string(expected.highestFlags);
        }
        ++key;
      }
    }
  }
  const std::vector<std::string> differences = shapeDifferences(measureShape(content), expected);
  if (differences.empty()) return {};
  const std::size_t firstPlain = content.scenes.size();
  const int line = firstPlain < record.clipLines.size() ? record.clipLines[firstPlain]
                   : record.clipLines.empty()           ? 1
                                                        : record.clipLines.back();
  std::string text = at(line) + "the record's shape differs: ";
  for (std::size_t i = 0; i < differences.size(); ++i) text += (i ? "; " : "") + differences[i];
  return text;
}

std::string checkUniformBindings(const CompiledRecord& record, std::string_view bindingsText,
                                 std::string_view bindingsFile) {
  // Maps each parameter's first slot to its index: component counts 1, 4 and 2 give bases 0, 1 and
  // 5.
  std::map<long, std::size_t> parameterAtBase;
  long base = 0;
  for (std::size_t p = 0; p < record.content.componentCounts.size(); ++p) {
    parameterAtBase.emplace(base, p);
    base += record.content.componentCounts[p];
  }
  return forEachTokenLine(bindingsText, [&](int line, const std::vector<std::string_view>& tokens) {
    const std::string where = std::string(bindingsFile) + ":" + std::to_string(line) + ": ";
    std::optional<long> fields[4];
    // Parses at most the first four tokens; the size test below rejects rows with any other count.
    for (std::size_t i = 0; i < 4 && i < tokens.size(); ++i) fields[i] = parseInteger(tokens[i]);
    if (tokens.size() != 4 || !fields[0] || !fields[1] || !fields[2] || !fields[3]) {
      return where + "expected 'program location slot components'";
    }
    const long program = *fields[0], location = *fields[1], slot = *fields[2], components = *fields[3];
    const std::string row = "program " + std::to_string(program) + " location " +
                            std::to_string(location) + " reads " + std::to_string(components) +
                            " components from slot " + std::to_string(slot);
    // A slot inside a parameter, such as 2 with bases 0, 1 and 5, is rejected, as is any slot past
    // the last base.
    const auto found = parameterAtBase.find(slot);
    if (found == parameterAtBase.end()) {
      return where + row + ", which is not the first slot of a parameter";
    }
    const std::size_t p = found->second;
    if (components > record.content.componentCounts[p]) {
      return where + row + ", but parameter '" + record.parameterNames[p] + "' (line " +
             std::to_string(record.parameterLines[p]) + ") has only " +
             std::to_string(record.content.componentCounts[p]);
    }
    return std::string();
  });
}

std::string formatRecordSource(const RecordContent& content, std::span<const std::string_view> names) {
  // Names are used only when there is exactly one per parameter; otherwise every parameter is
  // written as p<index>.
  const bool named = names.size() == content.componentCounts.size();
  const auto name = [&](std::size_t p) {
    return named ? std::string(names[p]) : "p" + std::to_string(p);
  };
  std::size_t slots = 0;
  for (std::uint16_t components : content.componentCounts) slots += components;

  std::string text;
  text += "# " + std::to_string(content.scenes.size()) + " scenes, " +
          std::to_string(content.clips.size()) + " clips (" +
          std::to_string(content.clips.size() - content.scenes.size()) + " plain), " +
          std::to_string(content.componentCounts.size()) + " parameters over " +
          std::to_string(slots) + " value slots\n";
  text += "# 16-bit stream ends at offset " + std::to_string(content.wordStreamEnd) +
          ", float stream at offset " + std::to_string(content.floatStreamEnd) + "\n";
  const RecordShape shape = measureShape(content);
  text += describeShape(shape);
  // The summary ends with how the record differs from the show's record, one '#' line per
  // difference, or a note that it matches.
  const std::vector<std::string> differences = shapeDifferences(shape, kShowRecordShape);
  if (differences.empty()) {
    text += "# matches the shape of the show's record\n\n";
  } else {
    text += "# differs from the show's record in:\n";
    for (const std::string& difference : differences) text += "#   " + difference + "\n";
    text += "\n";
  }

  text += "# parameter NAME @BASE COMPONENTS DEFAULT...\n";
  std::size_t base = 0;
  for (std::size_t p = 0; p < content.componentCounts.size(); ++p) {
    // Writing @BASE makes recompiling check that slots line up as listed. The defaults form one
    // flat list, so a parameter's defaults start at its base.
    text += "parameter " + name(p) + " @" + std::to_string(base) + " " +
            std::to_string(content.componentCounts[p]);
    for (std::uint16_t c = 0; c < content.componentCounts[p]; ++c) {
      text += " " + floatText(content.defaults[base + c]);
    }
    text += named ? "  # p" + std::to_string(p) + "\n" : "\n";
    base += content.componentCounts[p];
  }

  for (std::size_t c = 0; c < content.clips.size(); ++c) {
    const RecordClip& clip = content.clips[c];
    text += "\n";
    // The first scenes.size() clips are the scenes, matching how the compiler pairs them; their
    // settings follow the scene line.
    if (c < content.scenes.size()) {
      const RecordScene& scene = content.scenes[c];
      text += "# clip " + std::to_string(c) + ", scene " + std::to_string(c) + "\n";
      // Factories other than the two known ones are written as 'factory' followed by their number.
      std::string factory = scene.factory == kMainSceneFactory      ? "main"
                            : scene.factory == kEndMarkerFactory ? "end-marker"
                                                                 : "factory" + std::to_string(scene.factory);
      text += "scene " + factory + " " + floatText(clip.start) + " " + floatText(clip.end) + "\n";
      for (const RecordSetting& setting : scene.settings) {
        text += "  setting " + std::to_string(setting.key) + " " + std::to_string(setting.value) + "\n";
      }
    } else {
      text += "# clip " + std::to_string(c) + "\n";
      text += "clip " + floatText(clip.start) + " " + floatText(clip.end) + "\n";
    }
    // Blend and interpolation lines appear only when they differ from kBlendSet and kLinear.
    if (clip.blendMode != kBlendSet) text += "  blend " + namedText(clip.blendMode, kBlendNames) + "\n";
    if (clip.interpolation != kLinear) {
      text += "  interpolation " + namedText(clip.interpolation, kInterpolationNames) + "\n";
    }
    for (const RecordTrack& track : clip.tracks) {
      text += "  track " + name(track.parameter) + "\n";
      for (const RecordKey& key : track.keys) {
        text += "    key " + floatText(key.time);
        // Hermite keys always show their flags, 0 included, masked to the low 8 bits. Other keys
        // never do, since the compiler refuses flags there.
        if (clip.interpolation == kHermiteInterpolation) text += " flags " + std::to_string(key.flags & 0xff);
        for (float value : key.values) text += " " + floatText(value);
        text += "\n";
      }
    }
  }
  return text;
}

}  // namespace timeline

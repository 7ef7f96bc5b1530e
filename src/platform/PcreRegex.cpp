/*
 * Provides the PCRE2 engine behind TRegexProgram, working on 32-bit code units. The constructor
 * compiles the expression with the option flags and an LF-only newline, allocates match data sized
 * for the pattern and records its capture count. Exec then runs one match and fills start and end
 * pairs for the whole match and each group. Compile and match failures both surface as
 * EBRegExpError carrying the engine's message.
 */
#include <new>

#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>

#include "platform/BRegExp.h"
#include "platform/RegexEngine.h"

namespace kelvo {
namespace {

constexpr size_t kMaxMessageBytes = 256;

std::string EngineMessage(int code) {
  PCRE2_UCHAR buffer[kMaxMessageBytes + 1];
  // A negative return, as for an unknown code or a message cut short by the buffer, leaves the
  // loop empty and the message empty.
  int length = pcre2_get_error_message(code, buffer, kMaxMessageBytes + 1);
  std::string message;
  for (int i = 0; i < length; ++i)
    message.push_back(buffer[i] < 0x80 ? static_cast<char>(buffer[i]) : '?');
  return message;
}

class TPcre2Program : public TRegexProgram {
 public:
  TPcre2Program(const std::vector<uint32_t>& expression, const TRegexOptions& options) {
    uint32_t flags = 0;
    if (options.Caseless) flags |= PCRE2_CASELESS;
    if (options.Multiline) flags |= PCRE2_MULTILINE;
    if (options.DotAll) flags |= PCRE2_DOTALL;
    if (options.Extended) flags |= PCRE2_EXTENDED;
    // Without a context the compile goes ahead with the library's default newline.
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    // As in Perl, only LF ends a line for ".", "^" and "$".
    if (context) pcre2_set_newline(context, PCRE2_NEWLINE_LF);
    static const uint32_t empty = 0;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    // An empty vector's data() may be null, so the address of a static zero goes with length 0.
    code_ = pcre2_compile(expression.empty() ? &empty : expression.data(), expression.size(), flags,
                          &errorCode, &errorOffset, context);
    pcre2_compile_context_free(context);
    if (!code_) throw EBRegExpError(EngineMessage(errorCode));
    // Match data made from the pattern holds one pair for the whole match plus one per group.
    matchData_ = pcre2_match_data_create_from_pattern(code_, nullptr);
    if (!matchData_) {
      pcre2_code_free(code_);
      // The throw means the destructor never runs, so the code is freed here.
      throw std::bad_alloc();  // reported as "Out of memory"
    }
    pcre2_pattern_info(code_, PCRE2_INFO_CAPTURECOUNT, &groups_);
  }
  ~TPcre2Program() override {
    pcre2_match_data_free(matchData_);
    pcre2_code_free(code_);
  }
  TPcre2Program(const TPcre2Program&) = delete;
  TPcre2Program& operator=(const TPcre2Program&) = delete;

  uint32_t GroupCount() const override { return groups_; }

  int Exec(const std::vector<uint32_t>& subject, size_t start, bool notEmptyAtStart, bool anchored,
           std::vector<size_t>& spans) override {
    static const uint32_t empty = 0;
    PCRE2_SPTR data = subject.empty() ? &empty : subject.data();
    // With notEmptyAtStart an empty match at `start` is rejected while later empty matches still
    // count; anchored makes the match begin at `start`.
    uint32_t options =
        (notEmptyAtStart ? PCRE2_NOTEMPTY_ATSTART : 0) | (anchored ? PCRE2_ANCHORED : 0);
    int rc = pcre2_match(code_, data, subject.size(), start, options, matchData_, nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) return -1;
    // Negative codes other than no-match, such as hitting a match limit, become exceptions.
    if (rc < 0) throw EBRegExpError(EngineMessage(rc));
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(matchData_);
    spans.assign(2 * (groups_ + 1), kRegexUnset);
    // rc is one more than the highest group that matched, so later pairs keep kRegexUnset:
    // "(a)(b)?" on "a" gives rc 2, setting spans 0 to 3 and leaving 4 and 5 unset.
    for (uint32_t i = 0; i < 2 * (groups_ + 1) && static_cast<int>(i / 2) < rc; ++i)
      spans[i] = ovector[i] == PCRE2_UNSET ? kRegexUnset : ovector[i];
    return rc;
  }

 private:
  pcre2_code* code_ = nullptr;
  pcre2_match_data* matchData_ = nullptr;
  uint32_t groups_ = 0;
};

}  // namespace

std::unique_ptr<TRegexProgram> CompilePcre2Regex(const std::vector<uint32_t>& expression,
                                                 const TRegexOptions& options) {
  // Exceptions from the constructor pass out of this call.
  return std::make_unique<TPcre2Program>(expression, options);
}

}  // namespace kelvo

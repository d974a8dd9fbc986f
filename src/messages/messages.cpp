/*
 * Holds the texts in both languages and the functions that pick and fill them. Error and interface
 * texts sit in tables built at compile time and are read through lookup functions that return a
 * fallback text for a number without an entry; LanguageState keeps one pair of those lookups in
 * force. error_message fills an error text from arguments stored earlier, while format_message and
 * format_text share vformat and differ only in their length limit. The break line, the command
 * line texts and the system reasons take the language as a parameter and do not go through
 * LanguageState.
 */
#include "messages/messages.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace basic {

namespace {

// Both pointers stay null for a code that has no row in the table; the lookups test for that.
struct ErrorTexts {
  const char* en = nullptr;
  const char* pt = nullptr;
};

// Indexed by the error code itself, so it has a place for each number from 0 to kLastErrorCode,
// and gaps between codes stay null.
constexpr std::array<ErrorTexts, kLastErrorCode + 1> kErrorTexts = [] {
  std::array<ErrorTexts, kLastErrorCode + 1> table{};
#define LB_ERROR(code, name, en, pt) table[code] = {en, pt};
#include "messages/error_texts.def"
#undef LB_ERROR
  return table;
}();

constexpr const char* kUndefinedErrorEn = "*** UNDEFINED ERROR ***";
constexpr const char* kUndefinedErrorPt = "*** ERRO NAO DEFINIDO ***";
constexpr const char* kUndefinedStringEn = "*** UNDEFINED STRING ***";
constexpr const char* kUndefinedStringPt = "*** STRING NAO DEFINIDA ***";

// The macro turns each row into a literal ending in a newline, and the compiler joins them into
// one string.
constexpr const char* kHelpEn =
#define LB_HELP_LINE(en, pt) en "\n"
#include "messages/help_text.def"
#undef LB_HELP_LINE
    ;

constexpr const char* kHelpPt =
#define LB_HELP_LINE(en, pt) pt "\n"
#include "messages/help_text.def"
#undef LB_HELP_LINE
    ;

// In the order of the UiText values, which are used as indices. The first entry is filled by
// write_error_line, which knows only a plain %d and %s, so a changed wording must keep to those
// two.
constexpr std::array<const char*, 7> kUiTextsEn = {
    "*** ERROR (code %d): %s\n",
    "Please note: The list below only displays variables that have an associated value.",
    "*** None of the variables available [A-Z] are set! ***",
    "TOKEN STACK (from bottom to top):",
    "GOSUB STACK (from bottom to top):",
    "Type HELP for a list of available commands.",
    kHelpEn,
};

// Same order and size as the English table: a new text needs an entry in both, a UiText value and
// a larger array size.
constexpr std::array<const char*, 7> kUiTextsPt = {
    "*** ERRO (codigo %d): %s\n",
    "Nota: A lista abaixo exibe apenas as variaveis que possuem algum valor atribuido.",
    "*** Nenhuma das variaveis disponiveis [A-Z] esta definida! ***",
    "PILHA TOKEN (de baixo para o topo):",
    "PILHA GOSUB (de baixo para o topo):",
    "Digite HELP para uma lista de comandos disponiveis.",
    kHelpPt,
};

// Banner parts. The logo's last line is continued by the rest of the banner.
constexpr const char* kBannerFormat = "%s   version %s\n Copyright (C) %s %s\n";
constexpr const char* kLogo =
    " ####    ##    ####  #####  ####\n"
    " #   #  #  #  #        #   #\n"
    " ####   ####   ###     #   #\n"
    " #   #  #  #      #    #   #\n"
    " ####   #  #  ####   #####  ####";
// Joined as adjacent literals, so BASIC_VERSION must be defined as a quoted string.
constexpr const char* kVersion = BASIC_VERSION " (preview build)";  // BASIC_VERSION: the project's, from CMake
constexpr const char* kYears = "2026";
constexpr const char* kHolder = "the basic interpreter developers";

// The command line's texts, in the order of CommandLineText: English, then
// Portuguese.
constexpr const char* kCommandLineTexts[][2] = {
    {"usage: basic [--lang en|pt] [-i | --disassemble] [FILE]", "uso: basic [--lang en|pt] [-i | --disassemble] [ARQUIVO]"},
    {"usage: basic [--lang en|pt] [-i | --disassemble] [FILE]\n"
     "\n"
     "Without FILE, basic reads statements and numbered program lines at its\n"
     "prompt. With FILE, it loads that program file, runs it and exits, without\n"
     "the banner and the prompts; INPUT reads standard input. The exit status is\n"
     "then 0, or 1 when an error was reported, 2 when FILE could not be loaded,\n"
     "130 when Ctrl-C stopped the program.\n"
     "\n"
     "  -i FILE        load FILE, then work at the prompt with it in memory\n"
     "  --lang en|pt   speak English (the default) or Portuguese\n"
     "  -h, --help     print this help and exit\n"
     "  --version      print the version and exit\n"
     "  --disassemble FILE\n"
     "                 show the instructions each line of FILE compiles to\n",
     "uso: basic [--lang en|pt] [-i | --disassemble] [ARQUIVO]\n"
     "\n"
     "Sem ARQUIVO, basic le instrucoes e linhas numeradas de programa no seu\n"
     "prompt. Com ARQUIVO, carrega esse arquivo de programa, executa-o e termina,\n"
     "sem o banner e sem os prompts; INPUT le a entrada padrao. O codigo de saida\n"
     "e' entao 0, ou 1 quando um erro foi informado, 2 quando ARQUIVO nao pode\n"
     "ser carregado, 130 quando Ctrl-C interrompeu o programa.\n"
     "\n"
     "  -i ARQUIVO     carrega ARQUIVO e depois trabalha no prompt com ele na memoria\n"
     "  --lang en|pt   fala ingles (o padrao) ou portugues\n"
     "  -h, --help     exibe esta ajuda e termina\n"
     "  --version      exibe a versao e termina\n"
     "  --disassemble ARQUIVO\n"
     "                 mostra as instrucoes em que cada linha de ARQUIVO e' compilada\n"},
    {"basic: unknown option '%s'", "basic: opcao desconhecida '%s'"},
    {"basic: option '%s' needs a file name", "basic: a opcao '%s' precisa de um nome de arquivo"},
    {"basic: option '%s' needs a language (en or pt)", "basic: a opcao '%s' precisa de um idioma (en ou pt)"},
    {"basic: unknown language '%s' (en or pt)", "basic: idioma desconhecido '%s' (en ou pt)"},
    {"basic: unexpected argument '%s'", "basic: argumento inesperado '%s'"},
    {"basic: the file name is empty", "basic: o nome do arquivo esta vazio"},
    {"basic: cannot write output: %s", "basic: nao foi possivel escrever a saida: %s"},
};

// The break message in each language, with and without the line that was
// running.
struct BreakText {
  // Used as a printf format; its one argument must be an unsigned long long.
  const char* in_line;
  const char* plain;
};
constexpr BreakText kBreakEn = {"*** Break in line %llu\n", "*** Break\n"};
constexpr BreakText kBreakPt = {"*** Interrompido na linha %llu\n", "*** Interrompido\n"};

// Formats in two passes: the first only measures, the second writes into a string of the right
// size. A limit of 0 means no limit; with a limit of 127 and a result of 200 characters, the first
// 127 are kept. An empty result and a formatting error both give an empty string.
std::string vformat(std::size_t limit, const char* format, std::va_list args) {
  std::va_list copy;
  // Each vsnprintf call uses up its argument list, so the measuring pass works on a copy and
  // leaves args for the second.
  va_copy(copy, args);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (needed <= 0) return {};
  std::size_t length = static_cast<std::size_t>(needed);
  if (limit != 0 && length > limit) length = limit;
  // One more place for the NUL that vsnprintf writes; the resize below takes it off again.
  std::string result(length + 1, '\0');
  std::vsnprintf(result.data(), result.size(), format, args);
  result.resize(length);
  return result;
}

}  // namespace

const char* error_text_en(std::uint32_t code) {
  // The range test must come first, as it keeps the table from being read past its end.
  if (code > kLastErrorCode || kErrorTexts[code].en == nullptr) return kUndefinedErrorEn;
  return kErrorTexts[code].en;
}

const char* error_text_pt(std::uint32_t code) {
  if (code > kLastErrorCode || kErrorTexts[code].pt == nullptr) return kUndefinedErrorPt;
  return kErrorTexts[code].pt;
}

const char* ui_text_en(std::uint32_t index) {
  return index < kUiTextsEn.size() ? kUiTextsEn[index] : kUndefinedStringEn;
}

const char* ui_text_pt(std::uint32_t index) {
  return index < kUiTextsPt.size() ? kUiTextsPt[index] : kUndefinedStringPt;
}

// Sets the language and both lookups in one step, so that errors and interface texts cannot speak
// different languages. A value other than Portuguese selects the English lookups.
void LanguageState::select_language(Language chosen) {
  language = chosen;
  if (chosen == LB_LANGUAGE_PT) {
    error_text = error_text_pt;
    ui_text = ui_text_pt;
  } else {
    error_text = error_text_en;
    ui_text = ui_text_en;
  }
}

const char* LanguageState::language_name() const {
  return language == LB_LANGUAGE_PT ? "Portugues" : "English";
}

std::string format_message(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  // One less than the buffer size, because that size counts the closing NUL.
  std::string result = vformat(kMessageBufferSize - 1, format, args);
  va_end(args);
  return result;
}

std::string format_text(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string result = vformat(0, format, args);
  va_end(args);
  return result;
}

// Copies the error text and replaces each %s and %c with the next argument. A placeholder left
// without an argument adds nothing, and another '%' is copied as it stands. The arguments are
// never read as a format, so a '%' in a word of the program does no harm.
std::string error_message(const LanguageState& language, std::uint32_t code, std::string_view arguments) {
  std::string message;
  bool filled = false;
  for (const char* format = language.error_text(code); *format != '\0'; ++format) {
    if (format[0] != '%' || (format[1] != 's' && format[1] != 'c')) {
      message += *format;
      continue;
    }
    const std::string_view argument = arguments.substr(0, arguments.find('\0'));
    // Drops the argument and the NUL after it: from "FOO", NUL, "X" the first round takes 4
    // characters and leaves "X". The last argument has no NUL behind it, and remove_prefix must
    // not exceed the size, hence the min.
    arguments.remove_prefix(std::min(arguments.size(), argument.size() + 1));
    // Steps onto the letter of the placeholder; the loop's own step then passes it.
    if (*++format == 's') {
      message += argument;
    } else if (!argument.empty()) {
      message += argument[0];
    }
    filled = true;
  }
  // Only a filled text is cut; one without placeholders is returned at its full length.
  if (filled && message.size() > kMessageBufferSize - 1) message.resize(kMessageBufferSize - 1);
  return message;
}

// Tries the table first, where each row becomes a case label, so listing the same errno value
// twice does not compile. Other values get the C library's own text, which does not follow the
// language parameter.
std::string system_reason(Language language, int error_number) {
  switch (error_number) {
#define LB_REASON(value, en, pt) \
  case value:                    \
    return language == LB_LANGUAGE_PT ? pt : en;
#include "messages/system_reasons.def"
#undef LB_REASON
    default:
      return std::strerror(error_number);
  }
}

void write_break_line(std::ostream& out, Language language, std::optional<std::uint64_t> line) {
  const BreakText& text = language == LB_LANGUAGE_PT ? kBreakPt : kBreakEn;
  if (!line) {
    out << text.plain;
    return;
  }
  // A local array instead of format_message, whose std::string could allocate. The longest line
  // number has 20 digits, which makes 47 characters in Portuguese, well within the buffer.
  char buffer[kMessageBufferSize];
  const int length = std::snprintf(buffer, sizeof buffer, text.in_line, static_cast<unsigned long long>(*line));
  // snprintf returns the length the full text would have had, so it is capped at the 127
  // characters the buffer can hold. A negative result means an error, and nothing is written.
  if (length > 0) out.write(buffer, std::min<std::streamsize>(length, sizeof buffer - 1));
}

void print_banner(std::ostream& out) {
  // format_text and not format_message: the logo alone is longer than 127 characters.
  out << format_text(kBannerFormat, kLogo, kVersion, kYears, kHolder);
}

const char* version_text() { return kVersion; }

const char* command_line_text(Language language, CommandLineText text) {
  // The enumerator is the row number and is not checked, so CommandLineText and the rows must be
  // extended together and in the same order. Texts with a %s are returned unfilled.
  return kCommandLineTexts[static_cast<std::size_t>(text)][language == LB_LANGUAGE_PT ? 1 : 0];
}

// Each text is two literals joined into one line, hence the space that ends the first half; no
// newline follows the text.
const char* unsaved_work_text(Language language) {
  return language == LB_LANGUAGE_PT
             ? "O programa tem alteracoes que nao foram salvas: SAVE \"<arquivo>\" as guarda. "
               "Repita o que fez para continuar sem elas."
             : "The program has changes that are not saved: SAVE \"<file>\" keeps them. "
               "Do the same again to go on without them.";
}

}  // namespace basic

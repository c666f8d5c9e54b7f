/*
 * Loads translation tables into one map of language to key to text, and answers lookups from it.
 * The first Localize call triggers Read, which feeds each .csv resource through ParseTable; then
 * the device's language is chosen and GetValue does the lookup. ParseTable first folds quoted
 * cells so that plain splitting on line breaks and commas is enough, and decodes the markers
 * afterwards. All state is static, and an empty dictionary_ is what stands for "not loaded yet".
 */
#include "services/LocalizationManager.h"

#include "platform/core/Application.h"
#include "platform/data/Resources.h"

namespace Dravik::Localization {

namespace {
// One pass that builds a new string: a cell of many markers stays linear.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // An empty pattern matches at every position without moving done forward, so the loop below
    // would never end.
    if (from.empty()) return;
    size_t at = text.find(from);
    if (at == std::string::npos) return;
    std::string out;
    out.reserve(text.size());
    size_t done = 0;
    for (; at != std::string::npos; at = text.find(from, done)) {
        out.append(text, done, at - done);
        out.append(to);
        // The search resumes in the original text just past the match, so inserted text is never
        // scanned again and `to` may contain `from`.
        done = at + from.size();
    }
    out.append(text, done, std::string::npos);
    text = std::move(out);
}

// Folds every quoted run into one line: its quotes go, its commas and line breaks
// become markers that the row cells decode again. A run opens at a double quote and
// closes at the next double quote after at least one character (so two adjacent
// quotes open a run whose first character is the second quote); a quote that never
// closes stays as it is. One pass over the text, whatever the length of a cell.
std::string FoldQuotedRuns(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find('"', i);
        // For k,"a,b" the run opens at 2, the search for its end starts at 4 and finds 6, and the
        // result is k,a[comma]b.
        const size_t close = open == std::string::npos || open + 2 > text.size() ? std::string::npos
                                                                               : text.find('"', open + 2);
        if (close == std::string::npos) {
            out.append(text, i, std::string::npos);
            break;
        }
        out.append(text, i, open - i);
        for (size_t k = open + 1; k < close; ++k) {
            const char c = text[k];
            if (c == '"') continue;
            if (c == ',') out += "[comma]";
            else if (c == '\n') out += "[newline]";
            else out += c;
        }
        i = close + 1;
    }
    return out;
}

std::string Trim(std::string_view s) {
    const char* ws = " \t\r\n\v\f";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(ws);
    return std::string(s.substr(b, e - b + 1));
}

std::vector<std::string> Split(std::string_view line, char sep) {
    std::vector<std::string> cells;
    size_t start = 0;
    for (size_t i = 0; i <= line.size(); ++i) {
        // The extra step at i == line.size() emits the last cell, so n separators give n + 1
        // cells: "a,,b" gives "a", "" and "b", and an empty line gives one empty cell. The result
        // is therefore never empty, which ParseTable relies on when it takes cells[0].
        if (i == line.size() || line[i] == sep) {
            cells.emplace_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    return cells;
}

std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}
} // namespace

void ParseTable(std::string text, std::string_view file, LanguageTable& table) {
    ReplaceAll(text, "\r\n", "\n"); // a table saved with Windows line ends reads the same
    // Must run before the folding: a line break made here inside quotes then becomes a [newline]
    // marker and stays in its cell, whereas after the folding it would split the row.
    text = LocalizationManager::ReplaceMarkers(std::move(text));

    const std::string folded = FoldQuotedRuns(text);

    std::vector<std::string> lines;
    // Blank lines are dropped and quoted line breaks are already folded, so the row numbers in
    // errors count the remaining lines with the header as row 1, not the lines of the file.
    for (std::string& line : Split(folded, '\n'))
        if (!Trim(line).empty()) lines.push_back(std::move(line));
    if (lines.empty()) return;

    std::vector<std::string> languages;
    for (const std::string& cell : Split(lines[0], ','))
        languages.push_back(Trim(cell));
    // Column 0 heads the keys, so its name is not a language. try_emplace leaves a column filled
    // by an earlier table untouched, and a language is registered even if no rows follow.
    for (size_t i = 1; i < languages.size(); ++i)
        table.try_emplace(languages[i]);

    for (size_t row = 1; row < lines.size(); ++row) {
        std::vector<std::string> cells = Split(lines[row], ',');
        for (std::string& cell : cells) {
            // Trimming comes before decoding, so a line break at the edge of a quoted cell
            // survives as part of the text.
            cell = Trim(cell);
            ReplaceAll(cell, "[comma]", ",");
            ReplaceAll(cell, "[newline]", "\n");
        }
        const std::string& key = cells[0];
        std::string where =
            std::string(file) + ": row " + std::to_string(row + 1) + " (key " + Quoted(key) + ")";
        // Missing cells are an error, but cells beyond the last language are ignored.
        if (languages.size() > 1 && cells.size() < languages.size())
            throw TableError(where + ": " + std::to_string(cells.size()) + " cells; expected " +
                             std::to_string(languages.size()) + " (the key and one per language)");
        for (size_t i = 1; i < languages.size(); ++i) {
            auto& column = table[languages[i]];
            // emplace refuses to overwrite. The table is shared by every file of a Read, so a key
            // repeated in another file for the same language fails too.
            if (!column.emplace(key, cells[i]).second)
                throw TableError(where + ": the key already has a " + languages[i] +
                                 " translation; expected each key once per language");
        }
    }
}

std::string FormatComposite(std::string_view format, const std::vector<std::string>& args) {
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        // Doubled braces are tested before single ones; otherwise "{{" would be taken for the
        // start of a placeholder.
        if (c == '{' && i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        if (c == '}' && i + 1 < format.size() && format[i + 1] == '}') {
            out += '}';
            ++i;
            continue;
        }
        if (c == '}')
            throw std::invalid_argument("format text " + Quoted(format) + " has a '}' without '{'");
        if (c != '{') {
            out += c;
            continue;
        }
        size_t close = format.find('}', i);
        if (close == std::string_view::npos)
            throw std::invalid_argument("format text " + Quoted(format) + " has a '{' without '}'");
        std::string_view inside = format.substr(i + 1, close - i - 1);
        size_t index = 0;
        // At most five digits are accepted, which keeps index at 99999 or below, so a long number
        // cannot wrap round to a valid index.
        bool digits = !inside.empty() && inside.size() < 6;
        for (char d : inside) {
            if (d < '0' || d > '9') {
                digits = false;
                break;
            }
            index = index * 10 + static_cast<size_t>(d - '0');
        }
        if (!digits)
            throw std::invalid_argument("format text " + Quoted(format) + " has a placeholder {" +
                                        std::string(inside) + "}; expected {0}, {1}, ...");
        if (index >= args.size())
            throw std::invalid_argument("format text " + Quoted(format) + " names {" +
                                        std::string(inside) + "} but " +
                                        std::to_string(args.size()) + " value(s) were given");
        out += args[index];
        // The loop's ++i then steps past the closing brace. The inserted value is not scanned, so
        // braces inside an argument stay literal.
        i = close;
    }
    return out;
}

// ---- LocalizationManager ----
void LocalizationManager::SetLanguage(std::string language) {
    // Stored before the event is raised, so that handlers reading Language() see the new value.
    language_ = std::move(language);
    LocalizationChanged.Raise();
}

void LocalizationManager::SetCurFont(std::string resourcePath) {
    curFont_ = std::move(resourcePath);
    FontChanged.Raise();
}

void LocalizationManager::Read(std::string_view path) {
    // A single language column counts as loaded, even one left by a load that failed part way;
    // Reset empties the table so that it can be read again.
    if (!dictionary_.empty() || reading_) return;
    reading_ = true;
    try {
        for (const std::string& resource : Resources::List(path, ".csv")) {
            std::string text, error;
            if (!Resources::ReadText(resource, text, error)) throw TableError(error);
            ParseTable(std::move(text), resource, dictionary_);
        }
    } catch (...) {
        // Without this a failed load would leave reading_ set, and every later Read would return
        // at once.
        reading_ = false;
        throw;
    }
    reading_ = false;
    AutoLanguage();
}

void LocalizationManager::AutoLanguage() {
    SetLanguage("English");
}

std::string LocalizationManager::ReplaceMarkers(std::string text) {
    ReplaceAll(text, "[Newline]", "\n");
    return text;
}

std::string LocalizationManager::LanguageForDevice(std::string_view systemLanguage) {
    if (systemLanguage == "Russian" || systemLanguage == "Belarusian" ||
        systemLanguage == "Ukrainian")
        return "Russian";
    return "English";
}

std::string LocalizationManager::Localize(std::string_view localizationKey) {
    // A load that completes raises LocalizationChanged twice: Read sets English, then the device's
    // language replaces it. Once a table is present this block is skipped, so a language set later
    // by the caller stays.
    if (dictionary_.empty()) {
        Read("Localization");
        SetLanguage(LanguageForDevice(Application::SystemLanguage()));
    }
    return GetValue(localizationKey, language_);
}

std::string LocalizationManager::GetValue(std::string_view localizationKey,
                                          std::string_view column) {
    // find is used because operator[] would insert an empty column, and Read would then take the
    // dictionary for loaded. There is no fallback to another language.
    auto lang = dictionary_.find(std::string(column));
    if (lang == dictionary_.end())
        throw KeyNotFoundError("Language(Column) not found: " + std::string(column));
    auto entry = lang->second.find(std::string(localizationKey));
    if (entry == lang->second.end())
        throw KeyNotFoundError("Translation(value) not found: " + std::string(localizationKey));
    return entry->second;
}

void LocalizationManager::Reset() {
    // The fields are written directly, so neither event is raised. With the dictionary empty, the
    // next Localize loads the tables and picks the device's language again.
    dictionary_.clear();
    language_ = "English";
    curFont_.clear();
    reading_ = false;
}

} // namespace Dravik::Localization

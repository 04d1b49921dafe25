#include "tolvan/options/option_table.hpp"

#include "tolvan/format/free_format_reader.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace tolvan::options {
namespace {

// The width of the names' column in --help: two blanks, the names, at least one blank.
constexpr std::size_t namesColumn = 21;

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    return parts;
}

std::string joinedNames(const std::string& names)
{
    std::string shown;
    for (const std::string& name : split(names, ','))
        shown += (shown.empty() ? "" : ", ") + name;
    return shown;
}

}  // namespace

std::optional<double> readNumber(std::string_view text)
{
    const std::string whole(text);
    tolvan::format::FreeFormatReader reader(whole);
    const auto item = reader.Next();
    if (item.status != tolvan::format::FreeFormatReader::Status::Number || item.text != whole ||
        !std::isfinite(item.value)) {
        return std::nullopt;
    }
    return item.value;
}

std::optional<long long> readInteger(std::string_view text)
{
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

OptionTable::OptionTable(std::function<void(const std::string& message)> fail, std::string unknownPrefix)
    : fail_(std::move(fail)), unknownPrefix_(std::move(unknownPrefix))
{ }

OptionTable& OptionTable::text(std::string lines)
{
    entries_.push_back({Entry::Kind::Text, "", "", std::move(lines), nullptr, nullptr});
    return *this;
}

OptionTable& OptionTable::value(std::string names, std::string shown, std::string help, Take take)
{
    entries_.push_back(
        {Entry::Kind::Value, std::move(names), std::move(shown), std::move(help), std::move(take), nullptr});
    return *this;
}

OptionTable& OptionTable::path(std::string names, std::string shown, std::string help, Take take)
{
    entries_.push_back(
        {Entry::Kind::Path, std::move(names), std::move(shown), std::move(help), std::move(take), nullptr});
    return *this;
}

OptionTable& OptionTable::flag(std::string names, std::string help, std::function<void()> take)
{
    std::string shown = joinedNames(names);
    entries_.push_back(
        {Entry::Kind::Flag, std::move(names), std::move(shown), std::move(help), nullptr, std::move(take)});
    return *this;
}

OptionTable& OptionTable::positionals(std::function<void(const std::string& argument)> take)
{
    positionals_ = std::move(take);
    return *this;
}

bool OptionTable::parse(const std::vector<std::string>& arguments) const
{
    // After "--" every argument is a positional one, which CLI11 would hand back among the
    // unknown ones.
    std::vector<std::string> options = arguments, afterSeparator;
    if (positionals_) {
        if (const auto separator = std::find(options.begin(), options.end(), "--"); separator != options.end()) {
            afterSeparator.assign(separator + 1, options.end());
            options.erase(separator, options.end());
        }
    }
    // "--name=value" as two arguments, so that an empty value stays a value and a flag given
    // one is refused where it stands; the value of an option is never read as an option.
    std::vector<std::string> words;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const std::string& argument = options[i];
        const Entry* entry = find(argument);
        if (entry && entry->kind != Entry::Kind::Flag && i + 1 < options.size()) {
            words.push_back(argument);
            words.push_back(options[++i]);
            continue;
        }
        const std::size_t equals = argument.find('=');
        if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            const std::string name = argument.substr(0, equals);
            if (const Entry* named = find(name)) {
                if (named->kind == Entry::Kind::Flag)
                    fail_(name + " takes no value");
                words.push_back(name);
                words.push_back(argument.substr(equals + 1));
                continue;
            }
        }
        words.push_back(argument);
    }
    CLI::App app;
    app.set_help_flag();
    app.allow_extras();
    struct HelpAsked { };
    std::vector<std::string> flags;
    for (const Entry& entry : entries_) {
        if (entry.kind == Entry::Kind::Text)
            continue;
        // Each name an option of its own, so that a message names the option as typed.
        for (const std::string& name : split(entry.names, ',')) {
            if (entry.kind == Entry::Kind::Flag) {
                app.add_flag_callback(name, entry.set)->trigger_on_parse()->disable_flag_override();
                flags.push_back(name);
            } else {
                app.add_option_function<std::string>(
                       name, [take = entry.take, name](const std::string& value) { take(name, value); })
                    ->trigger_on_parse()
                    ->allow_extra_args(false);
            }
        }
    }
    app.add_flag_callback("-h,--help", [] { throw HelpAsked{}; })->trigger_on_parse();
    std::vector<std::string> reversed(words.rbegin(), words.rend());
    try {
        app.parse(reversed);
    } catch (const HelpAsked&) {
        return false;
    } catch (const CLI::ArgumentMismatch& error) {
        const std::string message = error.what();
        if (message.find("flag override") != std::string::npos) {
            for (const std::string& argument : options) {
                const std::string name = argument.substr(0, argument.find('='));
                if (argument.find('=') != std::string::npos && std::count(flags.begin(), flags.end(), name))
                    fail_(name + " takes no value");
            }
        }
        if (const std::size_t colon = message.find(':'); colon != std::string::npos)
            fail_(message.substr(0, colon) + ": a value is missing");
        fail_(message);
    } catch (const CLI::ParseError& error) {
        fail_(error.what());
    }
    for (const std::string& argument : app.remaining()) {
        if (!positionals_ || (!argument.empty() && argument[0] == '-'))
            fail_(unknownPrefix_ + "unknown option " + argument);
        positionals_(argument);
    }
    for (const std::string& argument : afterSeparator)
        positionals_(argument);
    return true;
}

std::string OptionTable::help() const
{
    std::string text;
    for (const Entry& entry : entries_) {
        if (entry.kind == Entry::Kind::Text) {
            text += entry.help;
            continue;
        }
        if (entry.help.empty())
            continue;
        const std::vector<std::string> lines = split(entry.help, '\n');
        text += "  " + entry.shown;
        text += entry.shown.size() < namesColumn ? std::string(namesColumn - entry.shown.size(), ' ') : " ";
        text += lines.front() + "\n";
        for (std::size_t i = 1; i < lines.size(); ++i)
            text += std::string(namesColumn + 2, ' ') + lines[i] + "\n";
    }
    return text;
}

const OptionTable::Entry* OptionTable::find(std::string_view name) const
{
    for (const Entry& entry : entries_) {
        if (entry.kind == Entry::Kind::Text)
            continue;
        for (const std::string& option : tolvan::options::split(entry.names, ','))
            if (option == name)
                return &entry;
    }
    return nullptr;
}

bool OptionTable::takesValue(std::string_view name) const
{
    const Entry* entry = find(name);
    return entry && entry->kind != Entry::Kind::Flag;
}

bool OptionTable::takesPath(std::string_view name) const
{
    const Entry* entry = find(name);
    return entry && entry->kind == Entry::Kind::Path;
}

}  // namespace tolvan::options

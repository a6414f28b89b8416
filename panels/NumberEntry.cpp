#include "NumberEntry.h"

#include <charconv>
#include <cmath>

namespace {

// Deep enough for any expression typed by hand; deeper ones are refused rather than risking the
// stack.
constexpr int kMaxDepth = 64;

struct Failure {
    std::string reason;
};

// A recursive-descent reader of  sum := product (("+" | "-") product)*,
// product := factor (("*" | "/") factor)*,  factor := ("-" | "+") factor | number | "(" sum ")".
class ExpressionReader {
public:
    // Reads text from start on, so that the reasons count characters from the start of text.
    ExpressionReader(std::string_view text_, std::size_t start) : text(text_), at(start) {}

    double ReadAll() {
        const double value = Sum(0);
        Blanks();
        if (at < text.size()) {
            Fail(text[at] == ')' ? "Unmatched \")\"" : Unexpected());
        }
        return value;
    }

private:
    double Sum(int depth) {
        double value = Product(depth);
        for (;;) {
            Blanks();
            if (Take('+')) {
                value += Product(depth);
            } else if (Take('-')) {
                value -= Product(depth);
            } else {
                return value;
            }
        }
    }

    double Product(int depth) {
        double value = Factor(depth);
        for (;;) {
            Blanks();
            if (Take('*')) {
                value *= Factor(depth);
            } else if (Take('/')) {
                const double divisor = Factor(depth);
                if (divisor == 0.0) {
                    Fail("Division by zero");
                }
                value /= divisor;
            } else {
                return value;
            }
        }
    }

    double Factor(int depth) {
        if (depth > kMaxDepth) {
            Fail("The expression is nested too deeply");
        }
        Blanks();
        if (Take('-')) {
            return -Factor(depth + 1);
        }
        if (Take('+')) {
            return Factor(depth + 1);
        }
        if (Take('(')) {
            const double value = Sum(depth + 1);
            Blanks();
            if (!Take(')')) {
                Fail("Missing \")\"");
            }
            return value;
        }
        return Number();
    }

    double Number() {
        if (at >= text.size()) {
            Fail("A number is missing at the end");
        }
        const char c = text[at];
        // from_chars would also take "inf" and "nan"; a number starts with a digit or a point.
        if ((c < '0' || c > '9') && c != '.') {
            Fail(Unexpected());
        }
        double value = 0.0;
        const char* begin = text.data() + at;
        const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
        if (error == std::errc::result_out_of_range) {
            Fail("The number is too large");
        }
        if (error != std::errc()) {
            Fail(Unexpected());
        }
        at += static_cast<std::size_t>(end - begin);
        return value;
    }

    void Blanks() {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
            ++at;
        }
    }
    bool Take(char c) {
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    std::string Unexpected() const {
        return "Unexpected \"" + std::string(1, text[at]) + "\" at character " + std::to_string(at + 1);
    }
    [[noreturn]] static void Fail(std::string reason) { throw Failure{std::move(reason)}; }

    std::string_view text;
    std::size_t at;
};

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Whether text is one plain number, as a field that holds no expression takes it.
bool IsPlainNumber(std::string_view text) {
    std::size_t i = text.empty() || text[0] != '-' ? 0 : 1;
    if (i >= text.size() || ((text[i] < '0' || text[i] > '9') && text[i] != '.')) {
        return false;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

double NumberEntry::ApplyTo(double own) const {
    switch (kind) {
    case Kind::Add:
        return own + operand;
    case Kind::Multiply:
        return own * operand;
    case Kind::Divide:
        return own / operand;
    case Kind::Set:
        break;
    }
    return operand;
}

NumberEntryResult ParseNumberEntry(std::string_view text) {
    text = Trimmed(text);
    if (text.empty()) {
        return {std::nullopt, "Type a number or \"=\" and an expression"};
    }
    NumberEntry entry;
    std::size_t start = 1;
    switch (text.front()) {
    case '=':
        break;
    case '+':
        entry.kind = NumberEntry::Kind::Add;
        break;
    case '*':
        entry.kind = NumberEntry::Kind::Multiply;
        break;
    case '/':
        entry.kind = NumberEntry::Kind::Divide;
        break;
    default:
        if (!IsPlainNumber(text)) {
            return {std::nullopt, "Not a number; an expression begins with \"=\""};
        }
        start = 0;
        break;
    }
    try {
        entry.operand = ExpressionReader(text, start).ReadAll();
    } catch (const Failure& failure) {
        return {std::nullopt, failure.reason};
    }
    if (!std::isfinite(entry.operand)) {
        return {std::nullopt, "The result is not a finite number"};
    }
    if (entry.kind == NumberEntry::Kind::Divide && entry.operand == 0.0) {
        return {std::nullopt, "Division by zero"};
    }
    return {entry, {}};
}

std::string FormatNumber(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

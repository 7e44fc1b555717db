#include "LayoutExpressions.h"

#include <climits>
#include <string>

namespace
{
// One match of the expression pattern: keyword letters, blanks, sign, blanks, digits and, for sizes, "%" marks.
struct ExpressionMatch
{
    bool found = false;
    std::string letters;
    char sign = 0;
    bool hasDigits = false;
    juce::int64 number = 0;
    bool percent = false;
};

bool isAsciiLetter (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit (char c) { return c >= '0' && c <= '9'; }
bool isBlank (char c) { return c == ' ' || c == '\t'; }

// Tries the pattern at `start`. Every part is greedy and no part can give back what it took and still match, so a
// single pass decides.
ExpressionMatch matchAt (const std::string& text, size_t start, bool digitsRequired, bool allowPercent)
{
    ExpressionMatch m;
    auto i = start;
    const auto n = text.size();

    while (i < n && isAsciiLetter (text[i]))
        m.letters += text[i++];
    while (i < n && isBlank (text[i]))
        ++i;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        m.sign = text[i++];
    while (i < n && isBlank (text[i]))
        ++i;

    // Numbers saturate at the largest int: a long run of digits can never wrap round to a small or negative value.
    while (i < n && isDigit (text[i]))
    {
        m.hasDigits = true;
        m.number = juce::jmin ((juce::int64) INT_MAX, m.number * 10 + (text[i++] - '0'));
    }

    if (digitsRequired && ! m.hasDigits)
        return {};

    if (allowPercent)
        m.percent = i < n && text[i] == '%';

    m.found = true;
    return m;
}

int saturate (juce::int64 value)
{
    return (int) juce::jlimit ((juce::int64) INT_MIN, (juce::int64) INT_MAX, value);
}

// The keyword found in the letters: each candidate is tested in order and a later one replaces an earlier one.
int findKeyword (const std::string& letters, std::initializer_list<const char*> keywords)
{
    const auto lower = juce::String (letters).toLowerCase();
    int found = -1, index = 0;
    for (const auto* k : keywords)
    {
        if (lower.contains (k))
            found = index;
        ++index;
    }
    return found;
}

juce::int64 applySign (const ExpressionMatch& m, juce::int64 base, bool keyword)
{
    if (m.sign == '+')
        return base + m.number;
    if (m.sign == '-')
        return keyword ? base - m.number : -m.number;
    return keyword ? base : m.number;
}
} // namespace

int evaluatePositionExpression (LayoutAxis axis, const juce::String& text, const LayoutReference& r)
{
    // Every part of a position is optional, so the pattern always matches at the first character.
    const auto m = matchAt (text.toStdString(), 0, false, false);
    const bool horizontal = axis == LayoutAxis::horizontal;

    const auto keyword = findKeyword (m.letters, { "bottom", "center", "last", "left", "right", "top" });
    juce::int64 base = 0;
    switch (keyword)
    {
        case 0: base = (juce::int64) r.y + r.h; break;
        case 1: base = horizontal ? r.w / 2 : r.h / 2; break;
        case 2: base = horizontal ? r.lastX : r.lastY; break;
        case 3: base = r.x; break;
        case 4: base = (juce::int64) r.x + r.w; break;
        case 5: base = r.y; break;
        default: break;
    }

    return saturate (applySign (m, base, keyword >= 0));
}

int evaluateSizeExpression (LayoutAxis axis, const juce::String& text, const LayoutReference& r)
{
    const auto s = text.toStdString();
    const bool horizontal = axis == LayoutAxis::horizontal;

    // A size is matched at the first place from which a run of digits can be reached.
    ExpressionMatch m;
    for (size_t start = 0; start < s.size() && ! m.found; ++start)
        m = matchAt (s, start, true, true);

    if (! m.found)
        return 0;

    if (m.percent)
    {
        // n x w (or h) x 0.01 in single precision, truncated; the product is formed in 64 bits so it cannot wrap,
        // and a result beyond the int range saturates.
        const auto product = (float) (m.number * (juce::int64) (horizontal ? r.w : r.h)) * 0.01f;
        if (! (product < 2147483648.0f))
            return INT_MAX;
        if (product <= -2147483648.0f)
            return INT_MIN;
        return (int) product;
    }

    const auto keyword = findKeyword (m.letters, { "height", "last", "width" });
    juce::int64 base = 0;
    switch (keyword)
    {
        case 0: base = r.h; break;
        case 1: base = horizontal ? r.lastW : r.lastH; break;
        case 2: base = r.w; break;
        default: break;
    }

    return saturate (applySign (m, base, keyword >= 0));
}

/*
 * Orders list texts character by character by weight, ignoring case, with later tie-breaks for
 * texts whose weights agree.
 */
#include "ListOrder.h"

#include <QString>

namespace {

// A character's place in the order, 0 for the ones passed over.
int Weight(QChar c) {
    if (c == u'-' || c == u'\'') {
        return 0;
    }
    if (c.isLetter()) {
        // A code unit is at most 0xFFFF, so the steps of 0x10000 keep signs, digits and letters in
        // separate bands.
        return 0x30000 + c.toCaseFolded().unicode();
    }
    if (c.isDigit()) {
        return 0x20000 + c.digitValue();
    }
    return 0x10000 + c.unicode();
}

int Sign(qsizetype value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

int CompareListText(QStringView a, QStringView b) {
    qsizetype i = 0;
    qsizetype j = 0;
    qsizetype passedA = 0;
    qsizetype passedB = 0;
    for (;;) {
        for (; i < a.size() && Weight(a[i]) == 0; ++i) {
            ++passedA;
        }
        for (; j < b.size() && Weight(b[j]) == 0; ++j) {
            ++passedB;
        }
        if (i == a.size() || j == b.size()) {
            break;
        }
        const int weightA = Weight(a[i]);
        const int weightB = Weight(b[j]);
        if (weightA != weightB) {
            return weightA < weightB ? -1 : 1;
        }
        ++i;
        ++j;
    }
    if (i != a.size() || j != b.size()) {
        return i == a.size() ? -1 : 1;
    }
    // Fewer passed signs come first: "road2" before "road-2". With equal numbers, as in "a-bc" and
    // "ab-c", the plain comparison decides.
    if (passedA != passedB) {
        return passedA < passedB ? -1 : 1;
    }
    return Sign(a.compare(b, Qt::CaseInsensitive));
}

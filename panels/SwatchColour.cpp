/*
 * Converts a colour to a packed swatch and back, component by component; x carries red, y green
 * and z blue.
 */
#include "SwatchColour.h"

#include "LevelText.h"

SwatchColour SwatchFromColour(const Vector3& colour) {
    return MakeSwatch(ColourToInteger(colour.x), ColourToInteger(colour.y), ColourToInteger(colour.z));
}

Vector3 ColourFromSwatch(SwatchColour swatch) {
    return {IntegerToColour(SwatchRed(swatch)), IntegerToColour(SwatchGreen(swatch)),
            IntegerToColour(SwatchBlue(swatch))};
}

#include "App/RenderBlendingMode.h"

KRBlendingMode renderBlendingMode(int index) {
    if (index < 0 || index > 10)
        return KRBlendingMode::normal;
    return KRBlendingModeFromRaw(index).value_or(KRBlendingMode::normal);
}

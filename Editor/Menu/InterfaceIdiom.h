#pragma once

// Whether the app runs as on a tablet: QUORBEL_IDIOM=pad in the environment; a phone otherwise.
bool interfaceIdiomIsPad();

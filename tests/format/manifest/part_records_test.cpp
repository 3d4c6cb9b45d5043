#include <gtest/gtest.h>

#include "format/manifest/part_codecs.h"

TEST(ManifestParts, Builds) {}

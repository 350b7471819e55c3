# Library sources compiled on their own rather than in a unity batch, as paths under src/: their
# file-local helpers or macros clash with those of another source in the same library. Empty: every
# library compiles as one unit too (KAVENDA_LIBRARY_UNITY_BATCH_SIZE=0), so a batch of any size
# holds. A file-local name that clashes is better renamed than listed here: a source compiled
# alone parses the Qt headers once more.
set(KAVENDA_UNITY_EXCLUSIONS
)

# Test sources compiled on their own rather than in their folder's batches, as paths under tests/.
set(KAVENDA_TEST_UNITY_EXCLUSIONS
  document/tst_markdown_parser.cpp
)

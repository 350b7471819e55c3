# Tests of the note-text Markdown dialect (parser, builder, reader, writer).
kavenda_add_test(NAME tst_markdown_parser
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_markdown_parser.cpp ${CMAKE_CURRENT_LIST_DIR}/markdown_fixture.h
  LIBS document)
kavenda_add_test(NAME tst_markdown_dialect
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_markdown_dialect.cpp ${CMAKE_CURRENT_LIST_DIR}/markdown_fixture.h
  LIBS document)
kavenda_add_test(NAME tst_standard_markdown
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_standard_markdown.cpp ${CMAKE_CURRENT_LIST_DIR}/markdown_fixture.h
  LIBS document)

# The note-text Markdown dialect: parser, builder, reader and writer. Part of `document`.
target_sources(document PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/markdown_text.h ${CMAKE_CURRENT_LIST_DIR}/markdown_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/markdown_ast.h ${CMAKE_CURRENT_LIST_DIR}/markdown_ast.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parse_document.h ${CMAKE_CURRENT_LIST_DIR}/parse_document.cpp
  ${CMAKE_CURRENT_LIST_DIR}/block_patterns.h ${CMAKE_CURRENT_LIST_DIR}/block_patterns.cpp
  ${CMAKE_CURRENT_LIST_DIR}/block_syntaxes.h ${CMAKE_CURRENT_LIST_DIR}/block_syntaxes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/block_parser.h ${CMAKE_CURRENT_LIST_DIR}/block_parser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inline_syntaxes.h ${CMAKE_CURRENT_LIST_DIR}/inline_syntaxes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inline_parser.h ${CMAKE_CURRENT_LIST_DIR}/inline_parser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/markdown_to_document.h ${CMAKE_CURRENT_LIST_DIR}/markdown_to_document.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_cell_text.h ${CMAKE_CURRENT_LIST_DIR}/table_cell_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/markdown_reader.h ${CMAKE_CURRENT_LIST_DIR}/markdown_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/markdown_writer.h ${CMAKE_CURRENT_LIST_DIR}/markdown_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_text_transforms.h ${CMAKE_CURRENT_LIST_DIR}/editor_text_transforms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/standard_markdown.h ${CMAKE_CURRENT_LIST_DIR}/standard_markdown.cpp
)

# Editing commands and CommonEditorOperations, part of the `document` library.
target_sources(document PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/character_bounds.h ${CMAKE_CURRENT_LIST_DIR}/character_bounds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/selected_text_ranges.h ${CMAKE_CURRENT_LIST_DIR}/selected_text_ranges.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_item_commands_support.h ${CMAKE_CURRENT_LIST_DIR}/list_item_commands_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/insert_text_command.h ${CMAKE_CURRENT_LIST_DIR}/insert_text_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/split_paragraph_command.h ${CMAKE_CURRENT_LIST_DIR}/split_paragraph_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/split_list_item_command.h ${CMAKE_CURRENT_LIST_DIR}/split_list_item_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/combine_paragraphs_command.h ${CMAKE_CURRENT_LIST_DIR}/combine_paragraphs_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/delete_selection_command.h ${CMAKE_CURRENT_LIST_DIR}/delete_selection_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/indent_list_item_command.h ${CMAKE_CURRENT_LIST_DIR}/indent_list_item_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/un_indent_list_item_command.h ${CMAKE_CURRENT_LIST_DIR}/un_indent_list_item_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/convert_list_item_to_paragraph_command.h ${CMAKE_CURRENT_LIST_DIR}/convert_list_item_to_paragraph_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/toggle_text_attributions_command.h ${CMAKE_CURRENT_LIST_DIR}/toggle_text_attributions_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clear_text_attributions_command.h ${CMAKE_CURRENT_LIST_DIR}/clear_text_attributions_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../common_editor_operations.h ${CMAKE_CURRENT_LIST_DIR}/../common_editor_operations.cpp
)

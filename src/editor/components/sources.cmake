# Back ends of the special blocks of the note page (code, formula, table, media, attachments) and
# the searchable dropdown. The `editor_components` part of the `editor` library.
find_package(Qt6 6.4 REQUIRED COMPONENTS Qml Svg Multimedia Network)

target_sources(editor_components PRIVATE
  components/code_language.h components/code_language.cpp
  components/highlight_node.h
  components/highlight_style.h
  components/highlight_span.h
  components/highlight_theme.h components/highlight_theme.cpp
  components/highlight_html_parser.h components/highlight_html_parser.cpp
  components/highlight_view.h components/highlight_view.cpp
  components/highlight_engine.h components/highlight_engine.cpp
  components/extra_grammars.h components/extra_grammars.cpp
  components/code_highlighter.h components/code_highlighter.cpp
  components/searchable_dropdown_menu_item.h
  components/searchable_dropdown_controller.h components/searchable_dropdown_controller.cpp
  components/searchable_dropdown.h components/searchable_dropdown.cpp
  components/latex_formula.h components/latex_formula.cpp
  components/latex_render_result.h
  components/latex_renderer.h components/latex_renderer.cpp
  components/tex_confinement.h components/tex_confinement.cpp
  components/table_operations.h components/table_operations.cpp
  components/table_layout.h components/table_layout.cpp
  components/editor_block_host.h components/editor_block_host.cpp
  components/table_tool_menus.h components/table_tool_menus.cpp
  components/media_library.h components/media_library.cpp
  components/mpv_player.h components/mpv_player.cpp
  components/audio_recorder.h
  components/audio_recorder_module.h components/audio_recorder_module.cpp
  components/recording_session.h components/recording_session.cpp
  components/image_alt_text.h components/image_alt_text.cpp
  components/attachment_reference.h components/attachment_reference.cpp
  components/file_kind.h components/file_kind.cpp
  components/media_text.h components/media_text.cpp
  components/resize_drag.h components/resize_drag.cpp
  components/file_host.h components/file_host.cpp
  components/file_open_policy.h components/file_open_policy.cpp
  components/editor_components_log.h components/editor_components_log.cpp
  # The block views of the note page and what they share.
  components/block_host.h components/block_host.cpp
  components/block_view_support.h components/block_view_support.cpp
  components/block_icons.h components/block_icons.cpp
  components/icon_button_item.h components/icon_button_item.cpp
  components/code_runs.h components/code_runs.cpp
  components/code_text.h components/code_text.cpp
  components/code_component.h components/code_component.cpp
  components/latex_source_editor.h components/latex_source_editor.cpp
  components/latex_component.h components/latex_component.cpp
  components/editable/editable_style.h
  components/editable/table_menu_popup.h components/editable/table_menu_popup.cpp
  components/context_popup_menu_item.h
  components/menu_item_widget.h components/menu_item_widget.cpp
  components/contextual_menu.h components/contextual_menu.cpp
  components/editable/cell_editor.h components/editable/cell_editor.cpp
  components/editable/row_builder.h components/editable/row_builder.cpp
  components/editable/col_tool.h components/editable/col_tool.cpp
  components/editable/row_tool.h components/editable/row_tool.cpp
  components/editable/editable.h components/editable/editable.cpp
  components/table_component.h components/table_component.cpp
  components/special_block_builders.h components/special_block_builders.cpp
)
target_link_libraries(editor_components PUBLIC document document_editor l10n Qt6::Gui Qt6::Widgets Qt6::Qml Qt6::Svg)

# The image, video, file and audio blocks (views on the editor framework).
target_sources(editor_components PRIVATE
  components/attachment_cloud.h components/attachment_cloud.cpp
  components/block_dialogs.h components/block_dialogs.cpp
  components/text_input_dialog.h components/text_input_dialog.cpp
  components/full_screen_image_viewer.h components/full_screen_image_viewer.cpp
  components/media_block_host.h components/media_block_host.cpp
  components/note_store_media_host.h components/note_store_media_host.cpp
  components/media_block_rules.h components/media_block_rules.cpp
  components/media_icons.h components/media_icons.cpp
  components/block_button.h components/block_button.cpp
  components/block_caret_edge.h components/block_caret_edge.cpp
  components/progress_strip.h components/progress_strip.cpp
  components/media_block_box.h components/media_block_box.cpp
  components/picture_source.h components/picture_source.cpp
  components/video_surface_item.h components/video_surface_item.cpp
  components/mk_resize_image.h components/mk_resize_image.cpp
  components/image_block_actions.h components/image_block_actions.cpp
  components/image_component.h components/image_component.cpp
  components/empty_image_component.h components/empty_image_component.cpp
  components/image_node_builder.h components/image_node_builder.cpp
  components/file_block_actions.h components/file_block_actions.cpp
  components/file_audio_controller.h components/file_audio_controller.cpp
  components/new_file_component.h components/new_file_component.cpp
  components/file_node_builder.h components/file_node_builder.cpp
  components/media_block_builders.h components/media_block_builders.cpp
)
target_link_libraries(editor_components PUBLIC document Qt6::Gui Qt6::Widgets Qt6::Qml Qt6::Svg)
target_link_libraries(editor_components PUBLIC document_editor l10n Qt6::Network)

# The audio recorder on Qt Multimedia is a module of its own, loaded on the first recording (or the
# first check for an audio input): Qt Multimedia pulls in the sound libraries (PulseAudio, FLAC,
# Vorbis, Opus, MP3...), which a start that never records need not load.
add_library(kavenda_audio_recorder MODULE components/qt_audio_recorder.h components/qt_audio_recorder.cpp)
target_include_directories(kavenda_audio_recorder PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/..)
target_link_libraries(kavenda_audio_recorder PRIVATE Qt6::Core Qt6::Multimedia)
set_target_properties(kavenda_audio_recorder PROPERTIES AUTOMOC OFF)
target_compile_definitions(editor_components PRIVATE
  KAVENDA_AUDIO_RECORDER_MODULE="$<TARGET_FILE:kavenda_audio_recorder>")
add_dependencies(editor_components kavenda_audio_recorder)

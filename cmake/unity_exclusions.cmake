# Library sources compiled on their own rather than in a unity batch, as paths under src/: their
# file-local helpers or macros clash with those of another source in the same library.
set(KAVENDA_UNITY_EXCLUSIONS
  cloud/cloud_sync.cpp
  editor/backing_store_settle.cpp
  editor/link_dialog_second.cpp
  editor/page_overlay_registry.cpp
  export/batch_import.cpp
  flow_editor/policy/my_canvas_widgets_policy.cpp
  mind_editor/topic_overlay.cpp
  store/entity.cpp
  store/file_functions.cpp
  workspace/right_side.cpp
)

# Test sources compiled on their own rather than in their folder's batches, as paths under tests/.
set(KAVENDA_TEST_UNITY_EXCLUSIONS
  document/tst_markdown_parser.cpp
)

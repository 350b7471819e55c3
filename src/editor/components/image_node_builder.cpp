/*
 * Chooses between the chooser and the media view by whether imageUrl is empty, at build time only:
 * an ImageComponent whose reference becomes empty refuses the update and needs a new build.
 */
#include "editor/components/image_node_builder.h"

#include "document/image_node.h"
#include "document_editor/component_styles.h"
#include "editor/components/empty_image_component.h"
#include "editor/components/image_block_actions.h"
#include "editor/components/image_component.h"
#include "editor/components/media_block_box.h"

std::unique_ptr<BlockView> imageNodeBuilder(const ComponentContext& context, const MediaBlockHostPtr& host)
{
    const auto node = nodeAs<ImageNode>(context.documentNode);
    if (!node || !host)
        return nullptr;
    // Made before the choice because both views take ownership of the actions; just one branch
    // moves them.
    auto actions = std::make_unique<ImageBlockActions>(node, &context.document, host);
    std::unique_ptr<BlockView> view;
    if (node->imageUrl().isEmpty()) {
        const std::optional<SelectionStyle> style = selectionStyleOf(context);
        view = std::make_unique<EmptyImageComponent>(context.componentKey,
                                                     style ? style->selectionColor : QColor(Qt::transparent),
                                                     context.nodeSelection.has_value(),
                                                     host->surfaceColor(context.palette), std::move(actions));
    } else {
        // ImageBlockInputs::from() gives nothing only for a node that is not an ImageNode, which
        // the check above has ruled out, so the result can be dereferenced directly.
        view = std::make_unique<ImageComponent>(context.componentKey, *ImageBlockInputs::from(context),
                                                std::move(actions), host);
    }
    return std::make_unique<MediaBlockBox>(context.componentKey, std::move(view));
}

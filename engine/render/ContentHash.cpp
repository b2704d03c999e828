/*
 * Feeds what decides an object's look into a running hash, in a fixed order, so equal content
 * gives equal sums in any frame. own covers a single object and calls paint and picture for its
 * fills and files; subtree calls own and then descends into the children that are drawn. Pictures
 * count by name and cached version, so a changed file changes the sum although no property did. A
 * property added to a display type has to be fed in here too, or its changes go unnoticed.
 */
#include "render/ContentHash.h"

#include "display/Group.h"
#include "display/Image.h"
#include "display/Shapes.h"
#include "display/Text.h"

namespace tessel::render {

// A picture file and the version of it the cache holds (re-read when it changes on disk).
void ContentHasher::picture(Hash& h, const std::string& file, BaseDir baseDir) {
    h.text(file);
    h.num(static_cast<std::uint64_t>(baseDir));
    const auto path = dirs_.resolve(file, baseDir);
    // An unresolved file counts as version 0; its name and base directory are already in the hash,
    // so two missing files still differ.
    h.num(path ? pictures_.version(path->string(), scale_) : 0);
}

void ContentHasher::paint(Hash& h, const Paint& p) {
    // The alternative's index goes first, so a paint of a type not handled below still differs
    // from the others.
    h.num(static_cast<std::uint64_t>(p.index()));
    if (const auto* c = std::get_if<Color>(&p)) h.color(*c);
    if (const auto* g = std::get_if<Gradient>(&p)) {
        h.color(g->from);
        h.color(g->to);
        h.num(static_cast<std::uint64_t>(g->direction));
    }
    if (const auto* ip = std::get_if<ImagePaint>(&p)) picture(h, ip->file, ip->baseDir);
}

void ContentHasher::own(Hash& h, const DisplayObject& o, bool withAlpha, bool asIfOpaque) {
    h.num(static_cast<std::uint64_t>(o.kind()));
    h.num(o.anchorX());
    h.num(o.anchorY());
    // With asIfOpaque, an object at alpha 0.5 hashes just as it would at alpha 1, which lets
    // DamageTracker recognise it from the frame before it began to fade.
    if (withAlpha) h.num(asIfOpaque ? 1.0 : o.alpha());
    h.num(static_cast<std::uint64_t>(o.isCachedAsLayer()));
    if (const auto& mask = o.mask()) {
        picture(h, mask->file, mask->baseDir);
        for (double v : {mask->xScale, mask->yScale, mask->x, mask->y}) h.num(v);
    }
    switch (o.kind()) {
    case DisplayObject::Kind::Group: break;
    // A container clips its children to its size, so the size decides pixels; a plain group has
    // none to add.
    case DisplayObject::Kind::Container: h.num(o.width()), h.num(o.height()); break;
    case DisplayObject::Kind::Rect: {
        const auto& r = static_cast<const Rect&>(o);
        for (double v : {r.width(), r.height(), r.cornerRadius(), r.strokeWidth()}) h.num(v);
        paint(h, r.fill());
        paint(h, r.stroke());
        break;
    }
    case DisplayObject::Kind::Circle: {
        const auto& c = static_cast<const Circle&>(o);
        h.num(c.radius());
        h.num(c.strokeWidth());
        paint(h, c.fill());
        paint(h, c.stroke());
        break;
    }
    case DisplayObject::Kind::Line: {
        const auto& l = static_cast<const Line&>(o);
        for (double v : {l.x1(), l.y1(), l.x2(), l.y2(), l.strokeWidth()}) h.num(v);
        paint(h, l.stroke());
        break;
    }
    case DisplayObject::Kind::Text: {
        const auto& t = static_cast<const Text&>(o);
        const TextStyle& st = t.style();
        h.text(t.text());
        h.text(st.font);
        for (double v : {st.fontSize, st.wrapWidth, st.fixedHeight}) h.num(v);
        h.num(static_cast<std::uint64_t>(st.align));
        paint(h, t.fill());
        break;
    }
    case DisplayObject::Kind::Image: {
        const auto& img = static_cast<const Image&>(o);
        h.text(img.resolvedPath());
        h.num(img.resolvedPath().empty() ? 0 : pictures_.version(img.resolvedPath(), scale_));
        h.num(img.width());
        h.num(img.height());
        break;
    }
    case DisplayObject::Kind::Sprite: {
        const auto& sp = static_cast<const Sprite&>(o);
        const ImageSheet& sheet = sp.sheet();
        picture(h, sheet.file, sheet.baseDir);
        for (double v : {sheet.width, sheet.height, sp.width(), sp.height()}) h.num(v);
        const int n = sp.sheetFrame();
        h.num(static_cast<std::uint64_t>(n));
        // Frames count from 1, so frame 3 reads frames[2]. A number outside the sheet adds only
        // itself.
        if (n >= 1 && n <= static_cast<int>(sheet.frames.size())) {
            const SheetFrame& f = sheet.frames[static_cast<std::size_t>(n - 1)];
            for (double v : {f.x, f.y, f.w, f.h}) h.num(v);
        }
        break;
    }
    }
}

void ContentHasher::subtree(Hash& h, const DisplayObject& o) {
    own(h, o, /*withAlpha=*/false);
    if (o.kind() != DisplayObject::Kind::Group && o.kind() != DisplayObject::Kind::Container) return;
    for (const auto& child : static_cast<const Group&>(o).children()) {
        const DisplayObject& k = *child;
        // A hidden or fully transparent child adds nothing, so changing it leaves the sum alone
        // until it is shown. The negated test also skips an alpha that is NaN.
        if (!k.isVisible() || !(k.alpha() > 0)) continue;
        // own leaves out placement, so the child's is added here, and its alpha with it because
        // subtree hashes the child without one.
        for (double v : {k.x(), k.y(), k.rotation(), k.xScale(), k.yScale(), k.alpha()}) h.num(v);
        subtree(h, k);
    }
    h.num(std::uint64_t{0xfe});  // the end of the children: the next sibling is not one of them
}

}  // namespace tessel::render

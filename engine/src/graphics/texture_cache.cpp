/*
 * Makes a texture the first time an owner asks for one and hands out the same texture until that
 * owner is freed. Entries are keyed by the owner's raw address and hold only a weak pointer, so a
 * cached texture does not keep its picture alive.
 */
#include "graphics/texture_cache.h"

#include "eng/log.h"

namespace eng::detail {

TextureCache::~TextureCache() {
    for (auto& [key, entry] : entries_)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
}

SDL_Texture* TextureCache::get(const std::shared_ptr<const void>& owner, SDL_Surface* surface) {
    if (!owner || !surface) return nullptr;
    auto it = entries_.find(owner.get());
    if (it != entries_.end()) {
        // The same address may belong to a newer owner after the old one was freed.
        if (it->second.owner.lock() == owner) return it->second.texture;
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        entries_.erase(it);
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    if (!texture) {
        warnOnce("texture", std::string("cannot make a texture: ") + SDL_GetError());
    } else {
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, linear_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    }
    // A failure is stored too, so later calls for this owner return nullptr without trying again.
    entries_[owner.get()] = Entry{owner, texture};
    return texture;
}

void TextureCache::endFrame() {
    // Sweeps on every 60th call, as a sweep walks all entries.
    if (++frames_ % 60 == 0) sweep();
}

void TextureCache::sweep() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.owner.expired()) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace eng::detail

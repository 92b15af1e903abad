#pragma once
// Textures of one SDL renderer, made from the shared decoded pictures and text rasters.
// Keyed by the owning picture or raster; a texture whose owner is gone is destroyed on the next sweep.
#include <SDL.h>

#include <memory>
#include <unordered_map>

namespace eng::detail {

class TextureCache {
public:
    explicit TextureCache(SDL_Renderer* renderer) : renderer_(renderer) {}
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;
    ~TextureCache();

    // The texture of a surface owned by `owner` (created on first use); nullptr if it cannot be made.
    SDL_Texture* get(const std::shared_ptr<const void>& owner, SDL_Surface* surface);
    // Scaling of textures made from now on: linear (smooth) or nearest.
    void setLinearScaling(bool linear) { linear_ = linear; }
    // Called once a frame: every few frames, textures whose owner was freed are destroyed.
    void endFrame();
    size_t size() const { return entries_.size(); }
    // Forgets every texture without destroying it (SDL already did, with its renderer).
    void abandon() { entries_.clear(); }

private:
    struct Entry {
        std::weak_ptr<const void> owner;
        SDL_Texture* texture = nullptr;
    };
    void sweep();

    SDL_Renderer* renderer_;
    std::unordered_map<const void*, Entry> entries_;
    unsigned frames_ = 0;
    bool linear_ = true;
};

} // namespace eng::detail

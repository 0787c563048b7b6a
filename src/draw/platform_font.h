// The platform's font description: a face name, a size, style bits and a handle, behind the font
// interface a platform layer implements.
#pragma once
#include <cstddef>
#include <cstdint>

// Style bits of a description.
constexpr int32_t FONT_STYLE_BOLD = 1;
constexpr int32_t FONT_STYLE_ITALIC = 2;

class IZyFont {
public:
    virtual ~IZyFont() = default;
    virtual int32_t GetProperty() const = 0;
    virtual void SetProperty(int32_t value) = 0;
    virtual const char* GetName() const = 0;
    virtual void SetName(const char* name) = 0;
    virtual float GetSize() const = 0;
    virtual void SetSize(float size) = 0;
    virtual void SetStyle(int32_t style) = 0;
    virtual int32_t GetStyle() const = 0;
    virtual void Assign(const IZyFont* other) = 0;
    virtual void* GetHandle() const = 0;
};

class TFont : public IZyFont {
public:
    TFont() = default;
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;
    ~TFont() override;
    static void* operator new(size_t size);
    static void operator delete(void* block);

    int32_t GetProperty() const override { return m_property; }
    void SetProperty(int32_t value) override { m_property = value; }
    const char* GetName() const override { return m_name; }
    // Frees the old name and keeps a copy (none for none).
    void SetName(const char* name) override;
    float GetSize() const override { return m_size; }
    void SetSize(float size) override { m_size = size; }
    void SetStyle(int32_t style) override { m_style = style; }
    int32_t GetStyle() const override { return m_style; }
    // Takes the other description's property, name, size, style and handle.
    void Assign(const IZyFont* other) override;
    void* GetHandle() const override { return m_handle; }

private:
    int32_t m_property = 0;
    char* m_name = nullptr;
    float m_size = 0.0f;
    int32_t m_style = 0;
    void* m_handle = nullptr;
};

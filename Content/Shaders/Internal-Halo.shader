// Light halos: the halo texture's alpha in the halo's colour, added.
Shader "Hidden/Internal-Halo" {
Properties {
  _HaloFalloff ("Halo Falloff", 2D) = "white" { }
}
SubShader {
  Tags { "RenderType" = "Overlay" }
  Pass {
    ZWrite Off Cull Off Fog { Color (0, 0, 0, 0) }
    Blend OneMinusDstColor One
    SetTexture [_HaloFalloff] { combine primary, texture alpha * primary }
  }
}
}

// Light halos: the halo texture's alpha in each halo's vertex colour, added.
Shader "Hidden/Internal-Halo" {
Properties {
  _HaloFalloff ("Halo Falloff", 2D) = "white" { }
}
SubShader {
  Tags { "RenderType" = "Overlay" }
  Pass {
    ZWrite Off Cull Off Fog { Color (0, 0, 0, 0) }
    Blend OneMinusDstColor One
    BindChannels { Bind "Color", color Bind "Vertex", vertex Bind "TexCoord", texcoord }
    SetTexture [_HaloFalloff] { combine primary, texture alpha * primary }
  }
}
}

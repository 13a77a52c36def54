// The flare manager's quads: the flare texture (a global property) times
// each quad's vertex colour, added over the scene.
Shader "Hidden/Internal-Flare" {
SubShader {
  Tags { "RenderType" = "Overlay" }
  Pass {
    ZWrite Off ZTest Always Cull Off Lighting Off Fog { Mode Off }
    Blend One One
    BindChannels { Bind "Color", color Bind "Vertex", vertex Bind "TexCoord", texcoord }
    SetTexture [_FlareTexture] { combine texture * primary }
  }
}
}

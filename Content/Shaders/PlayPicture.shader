// The play scene's pictures (grounds, overlays, the prompt): the texture,
// unlit, front faces only, blended by its alpha. The pictures lie on flat
// boxes whose near face is the one seen: their far faces, hidden behind it
// or covered by its opaque texels, cost the rasterizer a second layer.
Shader "Play/Picture" {
Properties {
  _MainTex ("Picture", 2D) = "white" { }
}
SubShader {
  Pass {
    Lighting Off Cull Back
    Blend SrcAlpha OneMinusSrcAlpha
    SetTexture [_MainTex] { combine texture }
  }
}
}

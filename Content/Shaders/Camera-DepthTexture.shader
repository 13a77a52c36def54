// The depth of what a camera sees, for cameras that ask for a depth
// texture: opaque objects write their depth, cut-out ones where their
// texture's alpha passes the cut-off; nothing else is drawn into it.
Shader "Hidden/Camera-DepthTexture" {
Properties {
  _Color ("", Color) = (1, 1, 1, 1)
  _MainTex ("", 2D) = "white" { }
  _Cutoff ("", Float) = 0.5
}
SubShader {
  Tags { "RenderType" = "Opaque" }
  Pass {
    Fog { Mode Off }
    ColorMask 0
  }
}
SubShader {
  Tags { "RenderType" = "TransparentCutout" }
  Pass {
    Fog { Mode Off }
    AlphaTest Greater [_Cutoff]
    ColorMask 0
    SetTexture [_MainTex] { constantColor [_Color] combine texture * constant }
  }
}
Fallback Off
}

// A stand-in for the first splat pass: the properties the splat materials set.
Shader "Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass" {
Properties {
  _Control ("Control", 2D) = "red" { }
  _Splat0 ("Layer 0", 2D) = "white" { }
  _Splat1 ("Layer 1", 2D) = "white" { }
  _Splat2 ("Layer 2", 2D) = "white" { }
  _Splat3 ("Layer 3", 2D) = "white" { }
  _MainTex ("Base", 2D) = "white" { }
}
SubShader { Tags { "SplatCount" = "4" "Queue" = "Geometry" } Pass { } }
}

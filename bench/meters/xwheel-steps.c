// xwheel-steps X Y STEPS [GAPMS]: with the pointer at (X,Y) (root coordinates), STEPS wheel steps (half
// down, then half up), each timed from the button event to the first damage (>=100 px^2) and to the
// last damage before 25 ms of quiet. Prints median/p90/max of both and the count over 16 ms;
// XWHEEL_SLOW=1 names each slow step and each step that repainted nothing. Needs XTest + XDamage.
#include "xdamage-wait.h"
int main(int argc,char**argv){
  if(argc<4){fprintf(stderr,"usage: xwheel X Y STEPS [GAPMS]\n");return 2;}
  int x=atoi(argv[1]),y=atoi(argv[2]),n=atoi(argv[3]);int gap=argc>4?atoi(argv[4]):100;
  d=XOpenDisplay(NULL);int er;XDamageQueryExtension(d,&ev,&er);
  XDamageCreate(d,DefaultRootWindow(d),XDamageReportRawRectangles);XSync(d,False);
  XTestFakeMotionEvent(d,-1,x,y,0);XSync(d,False);usleep(500000);drain();
  double*f=malloc(n*sizeof(double)),*l=malloc(n*sizeof(double));int k=0,over=0;
  for(int i=0;i<n;i++){usleep(gap*1000);drain();int b=i<n/2?5:4;double t0=now();
    XTestFakeButtonEvent(d,b,True,0);XTestFakeButtonEvent(d,b,False,0);XSync(d,False);
    double a,c;if(wait_damage(t0+1000,&a,&c,25)){f[k]=a-t0;l[k]=c-t0;if(c-t0>16){over++;if(getenv("XWHEEL_SLOW"))fprintf(stderr,"slow step %d first=%.1f last=%.1f\n",i,a-t0,c-t0);}k++;}else if(getenv("XWHEEL_SLOW"))fprintf(stderr,"no repaint step %d\n",i);}
  qsort(f,k,sizeof(double),cmp);qsort(l,k,sizeof(double),cmp);
  if(k) printf("steps=%d repainted=%d first_ms median=%.2f p90=%.2f max=%.2f | last_ms median=%.2f p90=%.2f max=%.2f over16=%d\n",n,k,f[k/2],f[(k*9)/10],f[k-1],l[k/2],l[(k*9)/10],l[k-1],over);
  else printf("steps=%d repainted=0\n",n);
  return 0;}
